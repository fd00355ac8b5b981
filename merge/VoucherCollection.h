#pragma once

#include "Allocation.h"
#include "Department.h"
#include "store/RowWriter.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace marubo {

// Collects voucher lines of a B level into the work denpyou1, one selected
// sub-department at a time: the sub-department's own lines as they are, and
// the common lines (FlgT 0) shared out by the allocation ratios of their debit
// and credit accounts, each tagged with the sub-department's number. A common
// line kept for a sub-department also leaves a control row tagged 0 that sums
// what the sub-departments received.
class VoucherCollection {
public:
    VoucherCollection(store::Database& bLevel, store::Database& work);

    void emptyWorkLines();
    // Collects the lines of sub-department `subDepartment` (0 stands for the
    // data set as a whole: every line, tagged 0). The control rows are in the
    // work denpyou1 when it returns.
    void collect(qint64 subDepartment);
    // Collects each sub-department in turn, calling `afterEach` with its number
    // after it. The control rows are summed over all of them and each is
    // written once, at the end.
    void collect(const QList<qint64>& subDepartments, const std::function<void(qint64)>& afterEach);

    // The shares of the last allocation made.
    const ShareTable& lastShares() const { return lastShares_; }
    // Common lines (voucher numbers below 1000000) that at least one
    // sub-department other than 0 received something of.
    qint64 keptCommonLines() const { return qint64(keptCommon_.size()); }

private:
    // A control row waiting to be written: the sums in ten-thousandths, the B
    // line whose fields it takes, and the work line tagged 0 it is written
    // over when there was one before it.
    struct ControlRow {
        qint64 debit = 0, credit = 0;
        qint64 bLine = 0;
        qint64 subDepartment = 0; // the last one that received the line
        std::optional<qint64> workLine;
    };

    const QHash<QByteArray, QList<qint64>>& allocations();
    void collectOne(qint64 subDepartment);
    void writeControlRows();
    void postWorkLine(qint64 subDepartment);

    store::Database& bLevel_;
    store::Database& work_;
    std::optional<QHash<QByteArray, QList<qint64>>> allocations_; // ratios by account code (UTF-8)
    ShareTable lastShares_;
    std::set<std::pair<qint64, qint64>> keptCommon_; // SNo, Sub_No
    store::RowWriter workLines_;
    std::map<std::pair<qint64, qint64>, ControlRow> controls_; // by SNo, Sub_No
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
};

// The department's vouchers: empties the work denpyou1, then collects each
// selected sub-department in turn, calling `afterEach` with its number after it.
VoucherTally collectVouchers(const DepartmentInput& department,
                             const std::function<void(qint64)>& afterEach);

} // namespace marubo
