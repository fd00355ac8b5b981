/*
 * Counts a B level's voucher lines that the merge will leave out, by reason, and stops the merge
 * at a line whose FlgT cannot name a sub-department. countLinesNotCarried runs one aggregate query
 * over denpyou1; stopForTag reads the first bad line back to name it and show its value; describe
 * turns the nonzero counts into one text per reason.
 */
#include "LinesNotCarried.h"

#include "SubDepartments.h"
#include "ValueChecks.h"
#include "store/Query.h"

namespace marubo {

QStringList LinesNotCarried::describe() const {
    // In the struct's order, which is the order in which a line is given its reason.
    const QList<std::pair<qint64, QString>> reasons{
        {numberTooLarge, QStringLiteral("伝票番号が1000000以上")},
        {untagged, QStringLiteral("部門（FlgT）が空欄")},
        {negativeTag, QStringLiteral("部門コードが負")},
        {notSelected, QStringLiteral("集計対象でない部門の明細")},
        {commonWithoutShare, QStringLiteral("配賦額がない共通明細")},
    };
    QStringList lines;
    for (const auto& [count, reason] : reasons)
        if (count != 0)
            lines << QStringLiteral("%1 %2 行").arg(reason).arg(count);
    return lines;
}

namespace {

// A FlgT that names no sub-department: not empty, and not a whole number
// within the range of the field (SMALLINT).
const QString kNoSubDepartmentCode =
    QStringLiteral("FlgT IS NOT NULL AND NOT (typeof(FlgT) IN ('integer', 'real') AND "
                   "FlgT BETWEEN -32768 AND 32767 AND FlgT = CAST(FlgT AS INTEGER))");

// Does not return: it names the line and hands its value to stopForLineTag. Text and integers are
// shown as stored, a blob as a fixed note, and a real with 17 significant digits, so a value such
// as 3.0000000000000004 is shown in full.
[[noreturn]] void stopForTag(store::Database& bLevel, qint64 rowId) {
    store::Query line(bLevel.session(), bLevel.name());
    line.setSql(QStringLiteral("SELECT SNo, Sub_No, typeof(FlgT), CAST(FlgT AS TEXT), "
                               "CAST(FlgT AS REAL) FROM denpyou1 WHERE rowid = %1")
                    .arg(rowId));
    line.open();
    const store::ClosedAtEnd closeIt({&line});
    const QString storage = line.field(2).asString();
    const QString value = storage == u"text" || storage == u"integer" ? line.field(3).asString()
                          : storage == u"blob" ? QStringLiteral("（バイナリ値）")
                                               : QString::number(line.field(4).asFloat(), 'g', 17);
    stopForLineTag(bLevelPlace(bLevel, QStringLiteral("denpyou1")) +
                       QStringLiteral(" の伝票番号 %1 の %2 行目の FlgT")
                           .arg(line.field(0).asString(), line.field(1).asString()),
                   value);
}

} // namespace

LinesNotCarried countLinesNotCarried(store::Database& bLevel, const QList<qint64>& subDepartments) {
    // Lines of sub-department 0 are written tagged 0, which never reaches the
    // A level: only the others carry their lines.
    QStringList carrying;
    for (const qint64 code : subDepartments)
        if (code != 0)
            carrying << QString::number(code);
    // Sub-departments {0, 3, 5} give "FlgT > 0 AND FlgT NOT IN (3,5)"; with none, or only 0, every
    // positive tag counts as not selected.
    const QString notSelected =
        carrying.isEmpty()
            ? QStringLiteral("FlgT > 0")
            : QStringLiteral("FlgT > 0 AND FlgT NOT IN (%1)").arg(carrying.join(u','));
    store::Query count(bLevel.session(), bLevel.name());
    // total() adds 1 for each row whose condition is true and nothing for false or NULL. Every
    // reason after the first requires SNo below 1000000, and a missing SNo counts as 0. Lines
    // tagged 0 are all counted as common without a share; keeping() later takes off those the
    // collection kept. min() gives the lowest rowid with a bad tag, or NULL when there is none.
    count.setSql(QStringLiteral("SELECT"
                                " total(coalesce(SNo, 0) >= 1000000),"
                                " total(coalesce(SNo, 0) < 1000000 AND FlgT IS NULL),"
                                " total(coalesce(SNo, 0) < 1000000 AND FlgT < 0),"
                                " total(coalesce(SNo, 0) < 1000000 AND %1),"
                                " total(coalesce(SNo, 0) < 1000000 AND FlgT = 0),"
                                " min(CASE WHEN %2 THEN rowid END)"
                                " FROM denpyou1")
                     .arg(notSelected, kNoSubDepartmentCode));
    count.open();
    const store::ClosedAtEnd closeIt({&count});
    // The tag check comes before any count is used, so one bad tag stops the merge whatever the
    // counts are.
    if (!count.field(5).isNull())
        stopForTag(bLevel, count.field(5).asInteger());
    LinesNotCarried lines;
    lines.numberTooLarge = count.field(0).asInteger();
    lines.untagged = count.field(1).asInteger();
    lines.negativeTag = count.field(2).asInteger();
    lines.notSelected = count.field(3).asInteger();
    lines.commonWithoutShare = count.field(4).asInteger();
    return lines;
}

} // namespace marubo
