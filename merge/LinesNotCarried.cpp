#include "LinesNotCarried.h"

#include "store/Query.h"

namespace marubo {

QStringList LinesNotCarried::describe() const {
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

LinesNotCarried countLinesNotCarried(store::Database& bLevel, const QList<qint64>& subDepartments,
                                     qint64 keptCommonLines) {
    // Lines of sub-department 0 are written tagged 0, which never reaches the
    // A level: only the others carry their lines.
    QStringList carrying;
    for (const qint64 code : subDepartments)
        if (code != 0)
            carrying << QString::number(code);
    const QString notSelected =
        carrying.isEmpty()
            ? QStringLiteral("FlgT > 0")
            : QStringLiteral("FlgT > 0 AND FlgT NOT IN (%1)").arg(carrying.join(u','));
    store::Query count(bLevel.session(), bLevel.name());
    count.setSql(QStringLiteral("SELECT"
                                " total(coalesce(SNo, 0) >= 1000000),"
                                " total(coalesce(SNo, 0) < 1000000 AND FlgT IS NULL),"
                                " total(coalesce(SNo, 0) < 1000000 AND FlgT < 0),"
                                " total(coalesce(SNo, 0) < 1000000 AND %1),"
                                " total(coalesce(SNo, 0) < 1000000 AND FlgT = 0)"
                                " FROM denpyou1")
                     .arg(notSelected));
    count.open();
    const store::ClosedAtEnd closeIt({&count});
    LinesNotCarried lines;
    lines.numberTooLarge = count.field(0).asInteger();
    lines.untagged = count.field(1).asInteger();
    lines.negativeTag = count.field(2).asInteger();
    lines.notSelected = count.field(3).asInteger();
    lines.commonWithoutShare = count.field(4).asInteger() - keptCommonLines;
    return lines;
}

} // namespace marubo
