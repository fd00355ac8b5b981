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
[[noreturn]] void stopForOverflow(const QString& where);
[[noreturn]] void stopForRatio(const QString& where, double value);
[[noreturn]] void stopForSubDepartmentCode(const QString& where, double value);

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
