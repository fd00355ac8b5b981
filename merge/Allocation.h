#pragma once

#include <QList>
#include <optional>
#include <vector>

namespace marubo {

// Amounts of the share-out are fixed point in ten-thousandths.
//
// An amount in ten-thousandths: the value times 10000, a half rounded to the
// even neighbour. Nothing when the amount is not finite or its ten-thousandths
// do not fit in 64 bits.
std::optional<qint64> toTenThousandths(double amount);
double fromTenThousandths(qint64 amount);

// The shares of one allocation.
struct ShareTable {
    // Entry u (1 to the number of ratio columns) is the share of ratio column u;
    // entry 0 is the sum of the shares before the remainder was added.
    std::vector<qint64> entries;

    // The share of a sub-department: the entry of its ratio column, 0 for a
    // sub-department without one.
    qint64 shareOf(qint64 subDepartment) const {
        return subDepartment >= 1 && subDepartment < qint64(entries.size())
                   ? entries[size_t(subDepartment)]
                   : 0;
    }
};

// Shares `base` out by an allocation row's ratios (thousandths): each column
// gets ratio × base / 1000, truncated toward zero to a whole unit; the
// remainder (base minus their sum) goes to the first column with the largest
// positive ratio, so that the shares add up to the base. The table has one
// entry per ratio column, whatever sub-department asks. Nothing when a share
// or the sum would leave 64 bits.
std::optional<ShareTable> shareOut(qint64 base, const QList<qint64>& ratios);

// The share of one sub-department alone: what shareOut(base, ratios) gives it,
// and nothing when shareOut gives nothing, without building the table.
std::optional<qint64> shareOf(qint64 base, const QList<qint64>& ratios, qint64 subDepartment);

} // namespace marubo
