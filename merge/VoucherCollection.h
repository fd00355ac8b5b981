#pragma once

#include "Allocation.h"
#include "Department.h"
#include "store/EngineError.h"
#include "store/RowReader.h"
#include "store/RowWriter.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace marubo {

// Collects voucher lines of a B level into the work denpyou1 for the selected
// sub-departments: each one's own lines as they are, and the common lines
// (FlgT 0) shared out by the allocation ratios of their debit and credit
// accounts, each tagged with the sub-department's number. A common line kept
// for a sub-department also leaves a control row tagged 0 that sums what the
// sub-departments received.
//
// The common lines are read once: each is shared out to every selected
// sub-department at once, its shares written one after another and its
// control row right after them. The own lines are read sub-department by
// sub-department.
class VoucherCollection {
public:
    VoucherCollection(store::Database& bLevel, store::Database& work);

    void emptyWorkLines();
    // Collects the lines of sub-department `subDepartment` (0 stands for the
    // data set as a whole: every line, tagged 0). The control rows are in the
    // work denpyou1 when it returns.
    void collect(qint64 subDepartment);
    // Collects the sub-departments (in ascending code): the data set as a
    // whole first when 0 is among them, then the common lines for all the
    // others, then each one's own lines, calling `afterEach` with each number
    // once its lines are in, and `meanwhile` every so many common lines.
    void collect(const QList<qint64>& subDepartments, const std::function<void(qint64)>& afterEach,
                 const std::function<void()>& meanwhile);

    // The shares of the last allocation made.
    const ShareTable& lastShares() const { return lastShares_; }
    // Common lines (voucher numbers below 1000000) that at least one
    // sub-department other than 0 received something of.
    qint64 keptCommonLines() const { return keptCommon_; }
    // Whether the work lines of one voucher line lie in the work table in the
    // order of their sub-departments, as one collection writes them: false
    // when a voucher line has both shares of a common line and own lines.
    bool inSubDepartmentOrder() const { return !ownLinesMeetShares_; }

private:
    // A control row's sums in ten-thousandths, and the work line tagged 0 it
    // is written over when there was one before it.
    struct ControlRow {
        qint64 debit = 0, credit = 0;
        std::optional<qint64> workLine;
        qint64 bLine = 0;         // the B line whose fields it takes
        qint64 subDepartment = 0; // the last one that received the line
    };
    // Positions of the work line's fields the collection sets.
    struct Fields {
        qsizetype number, line, debitAccount, creditAccount, debit, credit, tag, shared;
    };
    struct BLines;

    const QHash<QByteArray, QList<qint64>>& allocations();
    store::EngineError fieldCountsDiffer() const;
    void open(BLines& lines);
    QString placeOf(const BLines& lines, const QString& field) const;
    // Checks the current B line's amounts and copies it into the work line;
    // gives its amounts in ten-thousandths.
    std::pair<qint64, qint64> readLine(const BLines& lines);
    void setAmounts(const BLines& lines, qint64 debit, qint64 credit);
    ControlRow controlRowFor(qint64 voucher, qint64 voucherLine);
    void collectWholeDataSet();
    void shareCommonLines(const QList<qint64>& receivers, const std::function<void()>& meanwhile);
    void copyOwnLines(qint64 subDepartment);
    void writeControlRow(const BLines& lines, const ControlRow& control);
    void writeWaitingControlRows();
    qint64 postWorkLine(qint64 subDepartment);

    store::Database& bLevel_;
    store::Database& work_;
    std::optional<QHash<QByteArray, QList<qint64>>> allocations_; // ratios by account code (UTF-8)
    ShareTable lastShares_;
    qint64 keptCommon_ = 0;
    // The voucher lines (SNo, Sub_No) with shares of a common line written.
    QSet<std::pair<qint64, qint64>> shared_;
    bool ownLinesMeetShares_ = false;
    store::RowWriter workLines_;
    Fields fields_{};
    qsizetype lineFields_ = 0; // of the B level's denpyou1
    // Control rows of the data set as a whole, waiting for the shares of the
    // common lines, by SNo and Sub_No.
    std::map<std::pair<qint64, qint64>, ControlRow> waiting_;
    // Whether the work denpyou1 may hold lines tagged 0 other than the control
    // rows: not known until this collection empties it; so after sub-department 0.
    bool taggedZeroMayExist_ = true;
    // The last allocation made: its base and ratios, for lastShares().
    qint64 lastBase_ = 0;
    const QList<qint64>* lastRatios_ = nullptr;
};

// What the collection of a department leaves besides the work lines.
struct VoucherTally {
    qint64 keptCommonLines = 0;
    ShareTable lastShares;
    bool inSubDepartmentOrder = true; // see VoucherCollection::inSubDepartmentOrder
};

// The department's vouchers: empties the work denpyou1, then collects the
// selected sub-departments, calling `afterEach` with each number and
// `meanwhile` every so many common lines.
VoucherTally collectVouchers(const DepartmentInput& department,
                             const std::function<void(qint64)>& afterEach,
                             const std::function<void()>& meanwhile = {});

} // namespace marubo
