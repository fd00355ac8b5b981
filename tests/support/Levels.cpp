/*
 * Test helpers that build and read data-set folders. putRows writes rows through the engine's
 * Session, Database and Table. createLevel makes a folder's tables from the sample layouts and
 * stores the Head password through putRows. rowsOf and everyRow read rows back as text lines for
 * comparison. Each call opens its own Session, so nothing is shared between calls.
 */
#include "Levels.h"

#include "sample/PackageLayouts.h"
#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Session.h"
#include "store/Sqlite.h"
#include "store/Table.h"

#include <QDir>

namespace marubo::test {

void putRows(const QString& folder, const QString& table, const QList<Row>& rows) {
    store::Session session;
    store::Database database(session, QStringLiteral("X"), folder);
    // All rows go in under one transaction. The Table is scoped so it closes before the commit.
    database.startTransaction();
    {
        store::Table data(session, QStringLiteral("X"), table);
        data.open();
        for (const Row& row : rows) {
            data.append();
            // Only the listed fields are set; the others keep whatever append gives them.
            for (const auto& [field, value] : row)
                data.fieldByName(field).setValue(value);
            data.post();
        }
    }
    database.commit();
}

namespace {

QString createLevel(const TestFolder& folder, const QString& name,
                    const QList<store::TableLayout>& layouts, const QString& passWord) {
    const QString dir = folder.sub(name);
    store::Session session;
    store::Database database(session, QStringLiteral("X"), dir);
    database.connection(true);
    for (const store::TableLayout& layout : layouts)
        database.createTable(layout);
    putRows(dir, QStringLiteral("Head"), {{{QStringLiteral("PassWord"), passWord}}});
    // The returned folder path ends in a native separator.
    return QDir::toNativeSeparators(dir) + QDir::separator();
}

} // namespace

QString makeBLevel(const TestFolder& folder, const QString& name, const QString& passWord,
                   int ratioColumns) {
    return createLevel(folder, name, sample::bLevelLayouts(ratioColumns), passWord);
}

QString makeALevel(const TestFolder& folder, const QString& name, const QString& passWord,
                   const QList<std::pair<QString, QString>>& departments) {
    const QString dir = createLevel(folder, name, sample::aLevelLayouts(), passWord);
    // Row code 0 has no name or path, and department i gets code i + 1, so two departments give
    // the codes 0, 1 and 2.
    QList<Row> rows{{{QStringLiteral("code"), 0}}};
    for (qsizetype i = 0; i < departments.size(); ++i)
        rows << Row{{QStringLiteral("code"), i + 1},
                    {QStringLiteral("Bumonmei"), departments[i].first},
                    {QStringLiteral("Path"), departments[i].second}};
    putRows(dir, QStringLiteral("BUMON"), rows);
    return dir;
}

QStringList rowsOf(const QString& folder, const QString& table, const QStringList& fields,
                   const QString& order, const QString& where) {
    store::Session session;
    store::Query query(session, folder);
    QStringList quoted;
    for (const QString& field : fields)
        quoted << QStringLiteral("\"%1\"").arg(field);
    // Field and table names are double-quoted, while order and where go in as raw SQL. For
    // example, fields {code, Bumonmei}, table BUMON, order code and where code>0 give: select
    // "code","Bumonmei" from "BUMON" where code>0 order by code. Each row then becomes a line such
    // as 1|name.
    query.setSql(QStringLiteral("select %1 from \"%2\"%3 order by %4")
                     .arg(quoted.join(QLatin1Char(',')), table,
                          where.isEmpty() ? QString() : QStringLiteral(" where ") + where, order));
    query.open();
    QStringList lines;
    for (; !query.eof(); query.next()) {
        QStringList values;
        for (qsizetype i = 0; i < query.fieldCount(); ++i)
            values << query.field(i).asString();
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

QStringList everyRow(const QString& folder) {
    // Reads the tables file directly with SQLite, going past the engine.
    store::SqliteDb db(store::tablesFilePath(folder), false, 1000);
    store::SqliteStatement tables(
        db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.step())
        names << tables.column(0).toString();
    QStringList rows;
    for (const QString& name : names) {
        store::SqliteStatement all(db,
                                   QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
        while (all.step()) {
            // Each line starts with the table name, followed by every column as text; rows come in
            // rowid order.
            QStringList values{name};
            for (int c = 0; c < all.columnCount(); ++c)
                values << all.column(c).toString();
            rows << values.join(u'|');
        }
    }
    return rows;
}

} // namespace marubo::test
