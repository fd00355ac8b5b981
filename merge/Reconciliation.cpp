#include "Reconciliation.h"

#include "FieldGroups.h"
#include "store/Query.h"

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

void readCarriedLines(store::Database& work, Reconciliation& reconciliation) {
    const QVariantList row = oneRow(
        work, QStringLiteral("SELECT count(*), %1, %2 FROM denpyou1 "
                             "WHERE FlgT <> 0 AND SNo < 1000000")
                  .arg(sumOf(QStringLiteral("Lkingaku")), sumOf(QStringLiteral("Rkingaku"))));
    reconciliation.carriedLines = row[0].toLongLong();
    reconciliation.debitSource = row[1].toDouble();
    reconciliation.creditSource = row[2].toDouble();
}

void readWrittenSums(store::Database& aLevel, qint64 department, Reconciliation& reconciliation) {
    // The department's lines carry its numbers: the key's leading field finds them.
    const QVariantList lines = oneRow(
        aLevel, QStringLiteral("SELECT %1, %2 FROM denpyou1 WHERE SNo BETWEEN %3 AND %4 "
                               "AND FlgT = %5")
                    .arg(sumOf(QStringLiteral("Lkingaku")), sumOf(QStringLiteral("Rkingaku")))
                    .arg(department * 10000 + 1)
                    .arg(department * 10000 + 9999)
                    .arg(department));
    reconciliation.debitWritten = lines[0].toDouble();
    reconciliation.creditWritten = lines[1].toDouble();
    for (Reconciliation::Master& master : reconciliation.masters) {
        QStringList fields;
        for (const Reconciliation::Amount& amount : master.amounts)
            fields << amount.field;
        const QVariantList row =
            oneRow(aLevel, QStringLiteral("SELECT count(*), %1 FROM %2 WHERE B_ID = %3")
                               .arg(sumsOf(fields).join(u','), master.table)
                               .arg(department));
        master.rows = row[0].toLongLong();
        for (qsizetype i = 0; i < master.amounts.size(); ++i)
            master.amounts[i].written = row[i + 1].toDouble();
    }
}

} // namespace marubo
