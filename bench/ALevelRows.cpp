/*
 * Compares the tables.sqlite of two folders, table by table, row by row. Each listed table is read
 * with the same query on both sides, in row-id order or in primary-key order, and the two result
 * sets are stepped together. The first difference ends the comparison: either one side runs out of
 * rows first, or some field differs. The report names the table and the row number and shows the
 * rows with their fields. Two fields match only when they have the same storage class and the same
 * bits or bytes.
 */
#include "ALevelRows.h"

#include "PlainSqlite.h"

#include <QDir>
#include <QStringList>
#include <cstring>

namespace bench {

namespace {

// Shows a field so that its storage class can be seen. Integers are plain, reals get 17
// significant digits and a " (real)" tag so 100 and 100.0 read differently, NULL is the word
// itself, and text or blobs are quoted UTF-8.
QString valueText(sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(row, column), 'g', 17) +
               QStringLiteral(" (real)");
    default:
        return QLatin1Char('\'') +
               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column)) +
               QLatin1Char('\'');
    }
}

// Fields with different storage classes never match. Reals are compared by their bits, so 0.0 and
// -0.0 differ. Text and blobs are compared byte for byte, and memcmp is skipped when both are
// empty because the blob pointer can then be null.
bool sameValue(sqlite3_stmt* x, sqlite3_stmt* y, int column) {
    const int type = sqlite3_column_type(x, column);
    if (type != sqlite3_column_type(y, column))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(x, column) == sqlite3_column_int64(y, column);
    case SQLITE_FLOAT: {
        const double a = sqlite3_column_double(x, column), b = sqlite3_column_double(y, column);
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    default: {
        const void* a = sqlite3_column_blob(x, column);
        const void* b = sqlite3_column_blob(y, column);
        const int size = sqlite3_column_bytes(x, column);
        return size == sqlite3_column_bytes(y, column) &&
               (size == 0 || std::memcmp(a, b, size) == 0);
    }
    }
}

// One row as name=value pairs in column order, for example "SNo=5, Lkingaku=100.5 (real)".
QString rowText(sqlite3_stmt* row) {
    QStringList values;
    for (int c = 0; c < sqlite3_column_count(row); ++c)
        values << QString::fromUtf8(sqlite3_column_name(row, c)) + QLatin1Char('=') +
                      valueText(row, c);
    return values.join(QStringLiteral(", "));
}

} // namespace

namespace {

// Builds an ORDER BY list from the table's primary-key columns, quoted and taken in their key
// position. For example, a key of kamoku_CD then hojo_CD gives "kamoku_CD", "hojo_CD".
QString keyOrder(sqlite3* db, const char* table) {
    QStringList key;
    Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info('%1') "
                                      "WHERE pk > 0 ORDER BY pk")
                           .arg(QLatin1String(table)));
    while (info.step())
        key << QLatin1Char('"') +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0))) +
                   QLatin1Char('"');
    return key.join(QStringLiteral(", "));
}

// `byRowId`: in the order written, row ids included; else in key order.
ALevelComparison compareTables(const QString& oursFolder, const QString& referenceFolder,
                               std::initializer_list<const char*> tables, bool byRowId) {
    const DbHandle ours = openTables(QDir(oursFolder).filePath(QStringLiteral("tables.sqlite")));
    const DbHandle reference =
        openTables(QDir(referenceFolder).filePath(QStringLiteral("tables.sqlite")));
    ALevelComparison result;
    // The same SQL text runs on both sides, and in key order the key is read from our side's
    // schema only.
    for (const char* table : tables) {
        const QString sql = byRowId
                                ? QStringLiteral("SELECT rowid AS row_id, * FROM %1 ORDER BY rowid")
                                      .arg(QLatin1String(table))
                                : QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                      .arg(QLatin1String(table), keyOrder(ours.get(), table));
        Statement x(ours.get(), sql), y(reference.get(), sql);
        // Both sides are stepped in lockstep, and row counts from 1 within each table, for the
        // report only.
        for (qint64 row = 1;; ++row) {
            const bool more = x.step();
            // A row on only one side means that side has more rows; the report shows that side's
            // extra row.
            if (more != y.step()) {
                result.difference =
                    QStringLiteral("%1: %2 has more rows; its row %3: %4")
                        .arg(QLatin1String(table),
                             more ? QStringLiteral("ours") : QStringLiteral("the reference"))
                        .arg(row)
                        .arg(rowText(more ? x.get() : y.get()));
                return result;
            }
            if (!more)
                break;
            // Counts fully matched rows across all tables, so after a difference the count covers
            // only the rows before it.
            ++result.rows;
            // Our column count decides how many fields are compared; both sides ran the same
            // query.
            for (int c = 0; c < sqlite3_column_count(x); ++c)
                if (!sameValue(x, y, c)) {
                    result.difference = QStringLiteral("%1, row %2:\n  ours      %3\n"
                                                       "  reference %4")
                                            .arg(QLatin1String(table))
                                            .arg(row)
                                            .arg(rowText(x), rowText(y));
                    return result;
                }
        }
    }
    return result;
}

} // namespace

ALevelComparison compareALevels(const QString& oursFolder, const QString& referenceFolder) {
    return compareTables(oursFolder, referenceFolder,
                         {"Mkamoku", "Mkamoku2", "Mhojokamoku", "denpyou1"}, true);
}

ALevelComparison compareWorkFolders(const QString& oursFolder, const QString& referenceFolder) {
    return compareTables(oursFolder, referenceFolder,
                         {"denpyou1", "kamoku", "kamoku2", "hojokamoku"}, false);
}

} // namespace bench
