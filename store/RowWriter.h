#pragma once

#include "Sqlite.h"
#include "TableLayout.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace marubo::store {

class Database;
class FileConnection;
class RowReader;

// Writes rows of a table through prepared statements, for long copies: a
// buffer with one value per field, then insert() appends it as a new row, or
// update() writes it over a row found before.
//
// Values go into the buffer as a Table's fields take them (empty text is
// NULL, text is cut to the field's size, numbers are checked against the
// field's type, a text is read as the number or date it spells); a value copied
// from a RowReader that already fits the field is taken as it is, without a
// detour through conversions. A row written through here is one the table's
// cursors see when they next move.
class RowWriter {
public:
    RowWriter(Database& database, const QString& table);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    const QString& tableName() const { return tableName_; }
    // The fields to write, by name; empty writes every field in table order.
    void setFieldNames(const QStringList& names); // closed only
    // Reads the layout and checks the fields, as opening a Table does.
    void open();
    void close();
    bool isOpen() const { return bool(connection_); }

    const TableLayout& layout() const { return layout_; }
    qsizetype fieldCount() const { return qsizetype(fields_.size()); }
    const FieldDef& fieldDef(qsizetype index) const { return fields_[index]; }
    // Throws EngineError(NotFound) for a field not written.
    qsizetype indexOf(const QString& name) const;

    // The buffer. Setting a value that does not fit the field throws
    // EngineError(Conversion) and leaves the field's value as it was.
    void clear(); // every field NULL
    void setNull(qsizetype index);
    void setValue(qsizetype index, const QVariant& value);
    void setInteger(qsizetype index, qint64 value);
    void setFloat(qsizetype index, double value);
    // The value of field `field` of the reader's current row.
    void copy(qsizetype index, const RowReader& from, qsizetype field);
    // Fields 0 to count - 1 of the reader's current row, by position.
    void copyFields(const RowReader& from, qsizetype count);

    // The buffer's values, as a Table's fields read them.
    bool isNull(qsizetype index) const { return slots_[size_t(index)].kind == Kind::Null; }
    QVariant value(qsizetype index) const;
    qint64 asInteger(qsizetype index) const;
    double asFloat(qsizetype index) const;
    QString asString(qsizetype index) const;
    // asString() as UTF-8, without making a QString for text; valid until the
    // buffer changes.
    QByteArrayView text(qsizetype index) const;

    // Appends the buffer as a new row and returns its row id; the buffer keeps
    // its values. An empty key field or a key that is there already throws
    // EngineError(KeyViolation) naming the key.
    qint64 insert();
    // Writes every field of the buffer into the row with this row id; throws
    // EngineError(NotFound) when the row has gone.
    void update(qint64 rowId);

private:
    enum class Kind : unsigned char { Null, Integer, Float, Text, Blob };
    struct Slot {
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double number = 0;
        std::string bytes; // text as UTF-8, dates as YYYY-MM-DD, blobs
    };
    void store(qsizetype index, const QVariant& coerced);
    void bindSlots(SqliteStatement& statement);
    void checkKeys(bool inserting) const;
    [[noreturn]] void rethrowWithKey(const EngineError& error) const;

    Database& database_;
    QString tableName_;
    QStringList declaredFields_;

    // While open.
    std::shared_ptr<FileConnection> connection_;
    TableLayout layout_;
    QList<FieldDef> fields_;
    std::vector<qsizetype> keyIndexes_; // the primary key's fields among ours; -1: not written
    std::vector<Slot> slots_;
    mutable std::string scratch_; // text() of a value that is not text
    quint64* tableVersion_ = nullptr;
    QString writeContext_;
    SqliteStatement insert_;
    SqliteStatement update_;
};

} // namespace marubo::store
