#include "Reconciliation.h"

#include "FieldGroups.h"
#include "store/Query.h"

#include <cmath>

namespace marubo {

namespace {

// The sum of whole ten-thousandths, in units.
QString sumOf(const QString& field) {
    return QStringLiteral("total(round(\"%1\" * 10000)) / 10000").arg(field);
}

QStringList sumsOf(const QStringList& fields) {
    QStringList sums;
    for (const QString& field : fields)
        sums << sumOf(field);
    return sums;
}

// Runs a one-row query on `database` and gives its values.
QVariantList oneRow(store::Database& database, const QString& sql) {
    store::Query query(database.session(), database.name());
    query.setSql(sql);
    query.open();
    const store::ClosedAtEnd closeIt({&query});
    QVariantList values;
    for (qsizetype i = 0; i < query.fieldCount(); ++i)
        values << query.field(i).value();
    return values;
}

QString codes(const QList<qint64>& subDepartments) {
    QStringList list;
    for (const qint64 code : subDepartments)
        list << QString::number(code);
    return list.join(u',');
}

// Which B-level rows a master's sums are taken from: those of the selected
// sub-departments whose key the data set's own list has.
QString sourceRows(const QString& table, const QString& selected) {
    if (table == u"Mkamoku")
        return QStringLiteral("FROM Mkamoku WHERE B_ID IN (%1) AND code IN "
                              "(SELECT code FROM Mkamoku WHERE B_ID = 0)")
            .arg(selected);
    if (table == u"Mkamoku2")
        return QStringLiteral("FROM Mkamoku2 WHERE B_ID IN (%1) AND SNo IN "
                              "(SELECT SNo FROM Mkamoku2 WHERE B_ID = 0)")
            .arg(selected);
    return QStringLiteral("FROM Mhojokamoku WHERE B_ID IN (%1) AND (kamoku_CD, hojo_CD) IN "
                          "(SELECT kamoku_CD, hojo_CD FROM hojokamoku)")
        .arg(selected);
}

} // namespace

QList<std::pair<QString, QStringList>> reconciledFields() {
    QStringList kept = summedAccountFields();
    for (const QString& cleared : clearedBalanceFields())
        kept.removeAll(cleared);
    return {{QStringLiteral("Mkamoku"), kept + QStringList{QStringLiteral("前年実績")}},
            {QStringLiteral("Mkamoku2"), kept},
            {QStringLiteral("Mhojokamoku"), {QStringLiteral("期首繰越")}}};
}

void readSourceSums(store::Database& bLevel, const QList<qint64>& subDepartments,
                    Reconciliation& reconciliation) {
    reconciliation.masters.clear();
    const QString selected = codes(subDepartments);
    for (const auto& [table, fields] : reconciledFields()) {
        const QVariantList sums =
            oneRow(bLevel, QStringLiteral("SELECT %1 %2")
                               .arg(sumsOf(fields).join(u','), sourceRows(table, selected)));
        Reconciliation::Master master{table, 0, {}};
        for (qsizetype i = 0; i < fields.size(); ++i)
            master.amounts << Reconciliation::Amount{fields[i], sums[i].toDouble(), 0};
        reconciliation.masters << master;
    }
}

void ReportSum::add(double amount) {
    // As the report's queries on a B level round: round(amount * 10000).
    double scaled = amount * 10000.0;
    if (scaled > -4503599627370496.0 && scaled < 4503599627370496.0)
        scaled = double(qint64(scaled + (scaled < 0 ? -0.5 : 0.5)));
    // Amounts are checked before they get here; nothing beyond 128 bits is cast.
    if (std::fabs(scaled) < 1e30)
        tenThousandths_ += __int128(scaled);
}

double ReportSum::units() const {
    return double(tenThousandths_) / 10000.0;
}

} // namespace marubo
