/*
 * Builds the SQLite statements that create a table and its indexes from a TableLayout, and reads a
 * TableLayout back from a file's schema. Writing and reading share two conventions: each index is
 * stored under its table's name plus two underscores, and the table options travel in a comment
 * inside CREATE TABLE, which readTableLayout finds again with a pattern. Reading first takes the
 * table's stored spelling from sqlite_schema, so callers may pass any letter case.
 */
#include "TableLayout.h"

#include "EngineError.h"
#include "SqlLexer.h"
#include "Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace marubo::store {

namespace {

// The regular expression in readTableLayout spells this same text, so change both together or
// written options will not be read back.
const QString kOptionsMarker = QStringLiteral("table options:");

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << quoteIdentifier(name);
    return quoted.join(QLatin1Char(','));
}

} // namespace

// A linear, case-insensitive search that returns the first match. The pointer is into indexes and
// stays good only while that list is unchanged.
const IndexDef* TableLayout::findIndex(const QString& indexName) const {
    for (const IndexDef& index : indexes)
        if (index.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &index;
    return nullptr;
}

// For table BUMON and index code this gives BUMON__code. With an empty index it gives the prefix
// BUMON__, which readTableLayout strips.
QString fileIndexName(const QString& table, const QString& index) {
    return table + QStringLiteral("__") + index;
}

QString columnList(const QList<FieldDef>& fields) {
    QStringList names;
    for (const FieldDef& field : fields)
        names << quoteIdentifier(field.name);
    return names.join(QStringLiteral(", "));
}

// Each field becomes one item with its declared type kept verbatim, and the key becomes a trailing
// PRIMARY KEY item. The options comment sits before the closing parenthesis, so it stays in the
// statement text that SQLite stores.
QString createTableSql(const TableLayout& layout, bool ifNotExists) {
    QStringList items;
    for (const FieldDef& field : layout.fields)
        items << QStringLiteral("  %1 %2").arg(quoteIdentifier(field.name), field.declaredType);
    if (!layout.primaryKey.isEmpty())
        items << QStringLiteral("  PRIMARY KEY (%1)").arg(quotedList(layout.primaryKey));
    QString sql = QStringLiteral("CREATE TABLE %1%2 (\n%3")
                      .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
                           quoteIdentifier(layout.name), items.join(QStringLiteral(",\n")));
    if (layout.options.contains(QStringLiteral("*/")))
        throw EngineError(EngineError::Kind::Syntax,
                          QStringLiteral("テーブル「%1」のオプションに「*/」は使えません：%2")
                              .arg(layout.name, layout.options));
    if (!layout.options.isEmpty())
        sql += QStringLiteral("\n  /* %1 %2 */").arg(kOptionsMarker, layout.options);
    sql += QStringLiteral("\n)");
    return sql;
}

// Modifiers pair with fields by position. For fields a, b and modifiers {"", "DESC"}, only b gets
// " DESC". A shorter or empty list leaves the remaining columns bare.
QString createIndexSql(const QString& table, const IndexDef& index, bool ifNotExists,
                       const QStringList& modifiers) {
    QStringList columns;
    for (qsizetype i = 0; i < index.fields.size(); ++i) {
        QString column = quoteIdentifier(index.fields[i]);
        if (i < modifiers.size() && !modifiers[i].isEmpty())
            column += QLatin1Char(' ') + modifiers[i];
        columns << column;
    }
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
             ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
             quoteIdentifier(fileIndexName(table, index.name)), quoteIdentifier(table),
             columns.join(QLatin1Char(',')));
}

std::optional<QString> findTableName(SqliteDb& db, const QString& name) {
    SqliteStatement find(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' "
                                            "AND name = ?1 COLLATE NOCASE"));
    find.bind(1, name);
    if (find.step())
        return find.column(0).toString();
    return std::nullopt;
}

// The backslash escape makes _ literal, since it is a LIKE wildcard. SQLite's own sqlite_ tables
// are left out, and rowid gives schema order.
QStringList listTableNames(SqliteDb& db) {
    SqliteStatement list(
        db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (list.step())
        names << list.column(0).toString();
    return names;
}

TableLayout readTableLayout(SqliteDb& db, const QString& name) {
    SqliteStatement schema(db,
                           QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type='table' "
                                          "AND name = ?1 COLLATE NOCASE"));
    schema.bind(1, name);
    if (!schema.step())
        throw EngineError(
            EngineError::Kind::NotFound,
            QStringLiteral("テーブル「%1」がフォルダ「%2」にありません。")
                .arg(name, QDir::toNativeSeparators(QFileInfo(db.file()).absolutePath())));
    TableLayout layout;
    layout.name = schema.column(0).toString();
    const QString createSql = schema.column(1).toString();
    static const QRegularExpression optionsRe(
        QStringLiteral("/\\*\\s*table options:\\s*(.*?)\\s*\\*/"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto options = optionsRe.match(createSql);
    // The non-greedy capture takes only the first such comment, and simplified() collapses its
    // whitespace. With no comment, options stay empty.
    if (options.hasMatch())
        layout.options = options.captured(1).simplified();

    SqliteStatement columns(
        db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"));
    columns.bind(1, layout.name);
    QList<std::pair<int, QString>> keyParts;
    while (columns.step()) {
        const QString fieldName = columns.column(0).toString();
        layout.fields << fieldDefFromDeclaration(fieldName, columns.column(1).toString());
        // pk is the field's 1-based place in the primary key, and 0 outside it. With B_ID at 1 and
        // code at 2, sorting gives primaryKey B_ID, code, whatever the column order.
        const int keyPosition = int(columns.columnInt64(2));
        if (keyPosition > 0)
            keyParts << std::make_pair(keyPosition, fieldName);
    }
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto& part : keyParts)
        layout.primaryKey << part.second;

    // Origin 'c' keeps only indexes made by CREATE INDEX, leaving out those SQLite makes for
    // PRIMARY KEY and UNIQUE constraints.
    SqliteStatement indexes(db, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1) "
                                               "WHERE origin = 'c' ORDER BY seq"));
    indexes.bind(1, layout.name);
    const QString prefix = fileIndexName(layout.name, QString());
    QList<IndexDef> found;
    while (indexes.step()) {
        IndexDef index;
        const QString fileName = indexes.column(0).toString();
        // The prefix is matched ignoring case. An index whose file name lacks it keeps its full
        // name.
        index.name = fileName.startsWith(prefix, Qt::CaseInsensitive) ? fileName.mid(prefix.size())
                                                                      : fileName;
        index.unique = indexes.columnInt64(1) != 0;
        SqliteStatement parts(
            db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
        parts.bind(1, fileName);
        while (parts.step())
            index.fields << parts.column(0).toString();
        found << index;
    }
    // pragma_index_list lists the newest index first; keep the order of creation.
    SqliteStatement order(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='index' "
                                             "AND tbl_name = ?1 ORDER BY rowid"));
    order.bind(1, layout.name);
    // An index is appended whenever a schema entry's stripped name equals it, so layout.indexes
    // follows sqlite_schema's rowid order.
    while (order.step()) {
        const QString fileName = order.column(0).toString();
        for (const IndexDef& index : found) {
            const QString expected = fileName.startsWith(prefix, Qt::CaseInsensitive)
                                         ? fileName.mid(prefix.size())
                                         : fileName;
            if (index.name == expected)
                layout.indexes << index;
        }
    }
    return layout;
}

} // namespace marubo::store
