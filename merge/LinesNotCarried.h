#pragma once

#include "store/Database.h"

#include <QList>
#include <QStringList>

namespace marubo {

// The voucher lines of a B level that do not reach the A level, by reason;
// each line counts under the first reason that applies, in this order.
struct LinesNotCarried {
    qint64 numberTooLarge = 0;     // voucher number 1000000 or more
    qint64 untagged = 0;           // FlgT empty: no sub-department takes it
    qint64 negativeTag = 0;        // tagged with a negative sub-department code
    qint64 notSelected = 0;        // tagged to a sub-department that is not selected
    qint64 commonWithoutShare = 0; // a common line no selected sub-department receives anything of

    qint64 total() const {
        return numberTooLarge + untagged + negativeTag + notSelected + commonWithoutShare;
    }
    // The counts once the voucher collection kept `keptCommonLines` common lines.
    LinesNotCarried keeping(qint64 keptCommonLines) const {
        LinesNotCarried counts = *this;
        counts.commonWithoutShare -= keptCommonLines;
        return counts;
    }
    // The reasons with a count, as 「理由 N 行」.
    QStringList describe() const;
    bool operator==(const LinesNotCarried&) const = default;
};

// Counts the lines of the B level's denpyou1 that the merge with these
// sub-departments leaves out, in one pass before the voucher collection: the
// common lines are all counted as without a share, until the collection says
// how many it kept (see VoucherCollection::keptCommonLines).
//
// The same pass checks every line's FlgT: empty or a whole number within the
// field's range. A line tagged otherwise (text, a fraction, a number beyond
// the range) stops the merge with a message that names it and its value.
LinesNotCarried countLinesNotCarried(store::Database& bLevel, const QList<qint64>& subDepartments);

} // namespace marubo
