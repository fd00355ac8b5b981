#pragma once

#include "store/Database.h"

#include <QList>
#include <QString>

namespace marubo {

// The figures that prove a department's write: what the merge took from the B
// level against what the A level holds afterwards. Amounts are in units with
// four decimals (sums of whole ten-thousandths).
struct Reconciliation {
    // The voucher lines: the work lines carried (a sub-department's tag,
    // voucher number below 1000000) against the department's lines in the A
    // level. Their difference comes from folding, which rounds each amount to
    // whole units.
    qint64 carriedLines = 0;
    double debitSource = 0, creditSource = 0;
    double debitWritten = 0, creditWritten = 0;

    // An account master: rows written, and for each summed field that the A
    // level keeps, the sum over the selected sub-departments' rows in the B
    // level against the sum over the rows written.
    struct Amount {
        QString field;
        double source = 0, written = 0;
    };
    struct Master {
        QString table; // the A level's: Mkamoku, Mkamoku2, Mhojokamoku
        qint64 rows = 0;
        QList<Amount> amounts;
    };
    QList<Master> masters;
};

// A sum of amounts as the report gives it: each amount rounded to whole
// ten-thousandths (halves away from zero), the whole ten-thousandths added
// exactly.
class ReportSum {
public:
    void add(double amount);
    double units() const; // the sum, in units

private:
    __extension__ __int128 tenThousandths_ = 0;
};

// The summed fields each account master keeps in the A level, by table.
QList<std::pair<QString, QStringList>> reconciledFields();

// The B level's side of the account masters, read in the department's
// snapshot. The rest (the work lines carried and what the A level holds for
// the department) is gathered while the department is written.
void readSourceSums(store::Database& bLevel, const QList<qint64>& subDepartments,
                    Reconciliation& reconciliation);

} // namespace marubo
