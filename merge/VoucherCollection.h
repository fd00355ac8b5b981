#pragma once

#include "Allocation.h"
#include "Department.h"

#include <QHash>
#include <QString>
#include <functional>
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
    // data set as a whole: every line, tagged 0).
    void collect(qint64 subDepartment);

    // The shares of the last allocation made.
    const ShareTable& lastShares() const { return lastShares_; }
    // Common lines (voucher numbers below 1000000) that at least one
    // sub-department other than 0 received something of.
    qint64 keptCommonLines() const { return qint64(keptCommon_.size()); }

private:
    const QHash<QString, QList<qint64>>& allocations();

    store::Database& bLevel_;
    store::Database& work_;
    std::optional<QHash<QString, QList<qint64>>> allocations_; // ratios by account code
    ShareTable lastShares_;
    std::set<std::pair<qint64, qint64>> keptCommon_; // SNo, Sub_No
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
