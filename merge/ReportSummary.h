#pragma once

#include "RunReport.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace marubo {

// The report as an accountant reads it first: one row per department with
// what happened to it and the voucher amounts taken against the amounts
// written, a total row, and one line that says whether everything agrees.
// Built from the report's columns by name, so that a report read back from
// an older run's record gives it too.
struct ReportSummary {
    QStringList columns; // 部門番号, 部門名, 結果, the amounts, the rounding differences
    QList<QVariantList> rows; // one per department; amounts empty where nothing was merged
    QVariantList total;       // 合計: the sums over the departments
    QString verdict;
    // Every merged department wrote what it took: the voucher amounts without
    // a rounding difference and each account master's sums equal.
    bool agrees = true;
    // Each account master's sums equal, B level against A level (a rounding
    // difference of the voucher lines aside).
    bool mastersAgree = true;

    static ReportSummary of(const RunReport& report);
    // The summary as a table of its own, the total row last.
    RunReport asReport() const;
};

// A number as the report shows it: thousands separated by commas, amounts
// with the decimals they have (at most four); empty for no value, a text as it is.
QString reportText(const QVariant& value);

} // namespace marubo
