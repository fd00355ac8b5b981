/*
 * Splits an amount held in ten-thousandths among sub-departments by ratio, each share truncated to
 * whole units, with the remainder given to the first sub-department with the largest positive
 * ratio. shareOut builds the whole table and shareOf computes one sub-department's entry the same
 * way. Both give nullopt when any share, their running sum or the adjusted share falls outside 64
 * bits.
 */
#include "Allocation.h"

#include "store/FieldDef.h"

#include <limits>

namespace marubo {

namespace {

__extension__ typedef __int128 Wide; // ratio × amount can exceed 64 bits

bool fits(Wide value) {
    return value >= std::numeric_limits<qint64>::min() &&
           value <= std::numeric_limits<qint64>::max();
}

} // namespace

// Example: base 1000000 with ratios 333, 333, 334 gives 330000 each, a sum of 990000, and the
// third takes the remaining 10000 for 340000. Entry 0 holds the sum of the truncated shares from
// before that remainder is added.
std::optional<ShareTable> shareOut(qint64 base, const QList<qint64>& ratios) {
    ShareTable table;
    table.entries.assign(size_t(ratios.size()) + 1, 0);
    Wide sum = 0;
    qint64 largest = 0;
    size_t receiver = 0;
    for (size_t u = 1; u < table.entries.size(); ++u) {
        const qint64 ratio = ratios[qsizetype(u - 1)];
        // ratio × base / 1000 / 10000, truncated toward zero to whole units,
        // exactly (the product can exceed what a double holds exactly).
        const Wide share = Wide(ratio) * Wide(base) / 10000000 * 10000;
        sum += share;
        if (!fits(share) || !fits(sum))
            return std::nullopt;
        table.entries[u] = qint64(share);
        if (ratio > largest) {
            largest = ratio;
            receiver = u;
        }
    }
    table.entries[0] = qint64(sum);
    // When no ratio is positive, nobody takes the remainder and the shares may add up to less than
    // base.
    if (receiver != 0) {
        const Wide received = Wide(table.entries[receiver]) + (Wide(base) - sum);
        if (!fits(received))
            return std::nullopt;
        table.entries[receiver] = qint64(received);
    }
    return table;
}

std::optional<qint64> shareOf(qint64 base, const QList<qint64>& ratios, qint64 subDepartment) {
    Wide sum = 0;
    qint64 largest = 0, own = 0, receiverShare = 0;
    qsizetype receiver = 0;
    for (qsizetype u = 1; u <= ratios.size(); ++u) {
        const qint64 ratio = ratios[u - 1];
        // As shareOut computes it; in 64 bits when the product fits.
        qint64 product;
        // Both branches divide with truncation toward zero, so the 64-bit path gives the same
        // share as the wide one.
        const Wide share = __builtin_mul_overflow(ratio, base, &product)
                               ? Wide(ratio) * Wide(base) / 10000000 * 10000
                               : Wide(product / 10000000 * 10000);
        sum += share;
        if (!fits(share) || !fits(sum))
            return std::nullopt;
        // Sub-departments are numbered from 1, and a number outside the list leaves the result 0.
        if (u == subDepartment)
            own = qint64(share);
        if (ratio > largest) {
            largest = ratio;
            receiver = u;
            receiverShare = qint64(share);
        }
    }
    if (receiver != 0) {
        const Wide received = Wide(receiverShare) + (Wide(base) - sum);
        if (!fits(received))
            return std::nullopt;
        if (receiver == subDepartment)
            own = qint64(received);
    }
    return own;
}

std::optional<qint64> toTenThousandths(double amount) {
    return store::wholeNumber(store::roundHalfEven(amount * 10000.0));
}

double fromTenThousandths(qint64 amount) {
    return double(amount) / 10000.0;
}

} // namespace marubo
