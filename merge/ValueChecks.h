#pragma once

#include "Allocation.h"
#include "MergeStop.h"
#include "store/FieldDef.h"

#include <QString>

namespace marubo {

// Checks on the numbers the merge reads from a B level before it computes with
// them. A value that does not pass stops the merge with a message that names
// where it was read; `where` is called only then, so that the text is built
// for the failure alone.

[[noreturn]] void stopForAmount(const QString& where, double value);
// An amount stored as something no number reads from (text such as "1,000").
[[noreturn]] void stopForUnreadableAmount(const QString& where, const QString& value);
[[noreturn]] void stopForOverflow(const QString& where);
[[noreturn]] void stopForRatio(const QString& where, double value);
[[noreturn]] void stopForSubDepartmentCode(const QString& where, double value);
// A voucher line's FlgT that is no sub-department code; `value` as stored.
[[noreturn]] void stopForLineTag(const QString& where, const QString& value);

// Amounts fit when they are finite and their ten-thousandths fit in 64 bits.
template <typename Where> qint64 tenThousandthsOf(double amount, Where&& where) {
    if (const auto fixed = toTenThousandths(amount))
        return *fixed;
    stopForAmount(where(), amount);
}

template <typename Where> double checkedAmount(double amount, Where&& where) {
    if (!toTenThousandths(amount))
        stopForAmount(where(), amount);
    return amount;
}

// A sum of fixed-point amounts or whole units.
template <typename Where> qint64 checkedSum(qint64 a, qint64 b, Where&& where) {
    qint64 sum;
    if (__builtin_add_overflow(a, b, &sum))
        stopForOverflow(where());
    return sum;
}

// A sum of account amounts (floating values): it must stay an amount.
template <typename Where> double checkedSum(double a, double b, Where&& where) {
    const double sum = a + b;
    if (!toTenThousandths(sum))
        stopForOverflow(where());
    return sum;
}

// An amount the merge writes, given in ten-thousandths: written as a floating
// value, which must read back as an amount (the largest ten-thousandths round
// up beyond the range as floating values).
template <typename Where> double writtenAmount(qint64 tenThousandths, Where&& where) {
    const double amount = fromTenThousandths(tenThousandths);
    if (!toTenThousandths(amount))
        stopForOverflow(where());
    return amount;
}

// A sum of whole units written as an amount: within the range of amounts.
template <typename Where> double writtenWholeUnits(qint64 a, qint64 b, Where&& where) {
    const double amount = double(checkedSum(a, b, where));
    if (!toTenThousandths(amount))
        stopForOverflow(where());
    return amount;
}

// An allocation ratio in thousandths: a 32-bit integer.
template <typename Where> qint64 checkedRatio(double ratio, Where&& where) {
    if (!(ratio >= -2147483648.0 && ratio <= 2147483647.0))
        stopForRatio(where(), ratio);
    return qint64(store::roundHalfEven(ratio));
}

// A sub-department's code tags its lines in FlgT, a SMALLINT.
template <typename Where> qint64 checkedSubDepartmentCode(double code, Where&& where) {
    if (!(code >= -32768.0 && code <= 32767.0))
        stopForSubDepartmentCode(where(), code);
    return qint64(store::roundHalfEven(code));
}

} // namespace marubo
