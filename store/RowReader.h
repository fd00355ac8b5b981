#pragma once

#include "FilterExpression.h"
#include "Sqlite.h"
#include "TableLayout.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace marubo::store {

class Database;
class FileConnection;

// Reads the rows of a table once, forward, in the order of an index or of a
// list of fields, with an optional filter: one statement stepped row by row.
// It keeps no list of rows and no copy of them, so a long copy or sum costs
// one step a row and its memory does not grow with the table. A Table is for
// browsing and editing; this is for walking a table from start to end.
//
// Values read as a Table's fields give them: NULL as empty text or 0, amounts
// as floating values, a fraction read as an integer rounded to the even
// neighbour; a value that cannot be read so throws EngineError(Conversion).
class RowReader {
public:
    RowReader(Database& database, const QString& table);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    const QString& tableName() const { return tableName_; }
    // The fields to read, by name; empty reads every field in table order.
    void setFieldNames(const QStringList& names); // closed only
    void setIndexName(const QString& name);       // takes effect at open or rewind
    void setIndexFieldNames(const QString& fields);
    // Filter text as Table::setFilter takes it; empty text reads every row.
    void setFilter(const QString& text);

    // Reads the layout and checks the fields, the order and the filter, as
    // opening a Table does; the first next() gives the first row.
    void open();
    void close();
    bool isOpen() const { return bool(connection_); }
    // Starts again before the first row, with the order and filter now set.
    void rewind();
    // Moves to the next row; false after the last (then no row is current).
    bool next();
    // Reads the row with this row id alone, wherever it lies in the order and
    // whether or not it passes the filter; false when there is none.
    bool readRow(qint64 rowId);

    const TableLayout& layout() const { return layout_; }
    qsizetype fieldCount() const { return qsizetype(fields_.size()); }
    const FieldDef& fieldDef(qsizetype index) const { return fields_[index]; }
    // Throws EngineError(NotFound) for a field not read.
    qsizetype indexOf(const QString& name) const;

    // The current row.
    qint64 rowId() const;
    bool isNull(qsizetype index) const;
    QVariant value(qsizetype index) const;
    qint64 asInteger(qsizetype index) const;
    double asFloat(qsizetype index) const;
    QString asString(qsizetype index) const;

private:
    friend class RowWriter; // copies values without a detour where they fit
    SqliteStatement& current() const;
    int column(qsizetype index) const { return int(index) + 1; } // after the row id
    void prepare();

    Database& database_;
    QString tableName_;
    QStringList declaredFields_;
    QString indexName_;
    QString indexFieldNames_;
    FilterExpression filter_;

    // While open.
    std::shared_ptr<FileConnection> connection_;
    TableLayout layout_;
    QList<FieldDef> fields_;
    QString readContext_;
    QString columns_; // the fields read, as SQL
    SqliteStatement rows_;
    SqliteStatement single_;           // one row by its row id
    SqliteStatement* onRow_ = nullptr; // the statement standing on the current row
    bool atEnd_ = false;
};

} // namespace marubo::store
