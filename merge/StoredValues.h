#pragma once

#include "Allocation.h"

#include <QtGlobal>
#include <sqlite3.h>

namespace marubo {

// Values of a row as the A level's file stores them, read straight from a
// statement for the passes over many lines.

// A MONEY amount in ten-thousandths: stored as an integer or a real (a whole
// amount is kept as an integer); NULL reads as 0. False for text or bytes,
// and for an amount whose ten-thousandths do not fit in 64 bits.
inline bool storedAmount(sqlite3_stmt* row, int column, qint64& tenThousandths) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        return !__builtin_mul_overflow(sqlite3_column_int64(row, column), qint64(10000),
                                       &tenThousandths);
    case SQLITE_NULL:
        tenThousandths = 0;
        return true;
    case SQLITE_FLOAT:
        if (const auto fixed = toTenThousandths(sqlite3_column_double(row, column))) {
            tenThousandths = *fixed;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// A department number (FlgT of a line, B_ID of an account row): a whole
// number; NULL reads as 0, the A level's own. False for anything else.
inline bool storedNumber(sqlite3_stmt* row, int column, qint64& number) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        number = sqlite3_column_int64(row, column);
        return true;
    case SQLITE_NULL:
        number = 0;
        return true;
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(row, column);
        if (!(value >= -2147483648.0 && value <= 2147483647.0) || value != qint64(value))
            return false;
        number = qint64(value);
        return true;
    }
    default:
        return false;
    }
}

} // namespace marubo
