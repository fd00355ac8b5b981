/*
 * Implements RowWriter: the values for one row are set into slots_, one slot per bound field. Each
 * slot holds a NULL, a 64-bit integer, a double, or the UTF-8 or blob bytes that SQLite will be
 * given. insert() and update() bind all slots to a cached statement and step it once. The setters
 * store a value directly when it already fits the field and otherwise pass it through coerceValue.
 * copy() reads a RowReader's current column without building a QVariant whenever the storage type
 * and the field kinds allow it.
 */
#include "RowWriter.h"

#include "BoundFields.h"
#include "Database.h"
#include "EngineError.h"
#include "FileConnection.h"
#include "RowReader.h"
#include "SqlLexer.h"

#include <QDate>
#include <QDir>
#include <cmath>
#include <cstdio>
#include <limits>

namespace marubo::store {

namespace {

// Integer fields other than SmallInt are held to the 32-bit range here. Example: 40000 fits an
// Integer field but not a SmallInt, so for a SmallInt it goes the coerceValue way.
bool fitsInteger(const FieldDef& field, qint64 value) {
    if (field.type == FieldType::SmallInt)
        return value >= std::numeric_limits<qint16>::min() &&
               value <= std::numeric_limits<qint16>::max();
    return value >= std::numeric_limits<qint32>::min() &&
           value <= std::numeric_limits<qint32>::max();
}

// Two fields share a kind when both are text, both integer or both float, or when their types are
// equal. Equal Blob types alone do not count, so a blob takes the way through value().
bool sameKind(const FieldDef& a, const FieldDef& b) {
    return (a.isText() && b.isText()) || (a.isInteger() && b.isInteger()) ||
           (a.isFloat() && b.isFloat()) || (a.type == b.type && a.type != FieldType::Blob);
}

// The length in UTF-16 units of UTF-8 text that reads back unchanged through
// QString: one- to three-byte characters, no surrogates, no byte-order mark, no
// noncharacters. -1 for anything else, which takes the careful way.
qsizetype plainUtf16Length(const unsigned char* text, int bytes) {
    // Each accepted character, of one to three bytes, counts as one UTF-16 unit. Four-byte leads
    // (F0 and above) fall outside the accepted range and give -1.
    qsizetype units = 0;
    for (int i = 0; i < bytes; ++units) {
        const unsigned char lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const auto continuation = [&](int at) { return at < bytes && (text[at] & 0xC0) == 0x80; };
        // Leads C2 to DF start a two-byte character. C0 and C1 would be overlong forms, and they
        // are rejected with the other leads below E0.
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!continuation(i + 1))
                return -1;
            i += 2;
            continue;
        }
        if (lead < 0xE0 || lead > 0xEF || !continuation(i + 1) || !continuation(i + 2))
            return -1;
        const unsigned code = (unsigned(lead & 0x0F) << 12) | (unsigned(text[i + 1] & 0x3F) << 6) |
                              unsigned(text[i + 2] & 0x3F);
        // A code below 0x800 would be an overlong three-byte form. Example: the bytes E3 81 82
        // give code 0x3042, which is accepted as one unit.
        if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFEFF ||
            (code >= 0xFDD0 && code <= 0xFDEF) || code >= 0xFFFE)
            return -1;
        i += 3;
    }
    return units;
}

// YYYY-MM-DD of a valid date, as a date field stores it.
bool isStoredDate(const unsigned char* text, int bytes) {
    // Only the exact ten-byte form with dashes at offsets 4 and 7 passes. QDate then rejects an
    // impossible month or day, such as month 13.
    if (bytes != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    return QDate(parts[0], parts[1], parts[2]).isValid();
}

std::string dateText(const QDate& date) {
    // Years 1 to 9999 are padded to four digits by hand; any other year falls back to Qt's ISO
    // text.
    if (date.year() >= 1 && date.year() <= 9999) {
        char text[11];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
        return std::string(text, 10);
    }
    return date.toString(Qt::ISODate).toStdString();
}

} // namespace

RowWriter::RowWriter(Database& database, const QString& table)
    : database_(database), tableName_(table) {}

RowWriter::~RowWriter() {
    close();
}

void RowWriter::setFieldNames(const QStringList& names) {
    if (isOpen())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("テーブル「%1」は開いているため、項目を変えられません。")
                              .arg(tableName_));
    declaredFields_ = names;
}

void RowWriter::open() {
    if (isOpen())
        return;
    BoundFields bound = bindFields(database_, tableName_, declaredFields_);
    // For each primary key field, in key order, keyIndexes_ holds its index among the bound
    // fields, or -1 when setFieldNames left that field out.
    keyIndexes_.clear();
    for (const QString& key : bound.layout.primaryKey)
        keyIndexes_.push_back(indexOfField(bound.fields, key));
    // tableVersion_ points at the connection's counter for this table, so it stays valid while
    // connection_ is held; close drops both together.
    tableVersion_ = bound.connection->tableVersion(bound.layout.name);
    connection_ = std::move(bound.connection);
    layout_ = std::move(bound.layout);
    fields_ = std::move(bound.fields);
    // There is one slot per bound field, in the same order, so slot i binds to parameter i + 1.
    slots_.assign(size_t(fields_.size()), Slot());
    writeContext_ = QStringLiteral("テーブル「%1」にレコードを保存できません。").arg(tableName_);
}

void RowWriter::close() {
    if (!connection_)
        return;
    connection_->giveBack(std::move(insert_));
    connection_->giveBack(std::move(update_));
    insert_ = {};
    update_ = {};
    slots_.clear();
    fields_.clear();
    keyIndexes_.clear();
    layout_ = {};
    tableVersion_ = nullptr;
    connection_.reset();
}

qsizetype RowWriter::indexOf(const QString& name) const {
    const qsizetype index = indexOfField(fields_, name);
    if (index < 0)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("「%1」に項目「%2」がありません。").arg(tableName_, name));
    return index;
}

// Only the kinds change, so the byte buffers keep their capacity for the next row.
void RowWriter::clear() {
    for (Slot& slot : slots_)
        slot.kind = Kind::Null;
}

void RowWriter::setNull(qsizetype index) {
    slots_[size_t(index)].kind = Kind::Null;
}

// coerced has already passed through coerceValue, and store maps its Qt type to a slot kind.
// Example: a QDate becomes its YYYY-MM-DD text, a bool becomes 1 or 0, and any type not listed
// becomes its UTF-8 string.
void RowWriter::store(qsizetype index, const QVariant& coerced) {
    Slot& slot = slots_[size_t(index)];
    if (!coerced.isValid()) {
        slot.kind = Kind::Null;
        return;
    }
    switch (coerced.typeId()) {
    case QMetaType::LongLong:
        slot.kind = Kind::Integer;
        slot.integer = coerced.toLongLong();
        break;
    case QMetaType::Bool:
        slot.kind = Kind::Integer;
        slot.integer = coerced.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
        slot.kind = Kind::Float;
        slot.number = coerced.toDouble();
        break;
    case QMetaType::QDate:
        slot.kind = Kind::Text;
        slot.bytes = dateText(coerced.toDate());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = coerced.toByteArray();
        slot.kind = Kind::Blob;
        slot.bytes.assign(bytes.constData(), size_t(bytes.size()));
        break;
    }
    default: {
        const QByteArray text = coerced.toString().toUtf8();
        slot.kind = Kind::Text;
        slot.bytes.assign(text.constData(), size_t(text.size()));
        break;
    }
    }
}

void RowWriter::setValue(qsizetype index, const QVariant& value) {
    store(index, coerceValue(fields_[index], value, tableName_));
}

void RowWriter::setInteger(qsizetype index, qint64 value) {
    const FieldDef& field = fields_[index];
    // An in-range integer for an integer field skips coerceValue. Example: 70000 for a SmallInt
    // field goes through setValue, so coerceValue decides what happens to it.
    if (field.isInteger() && fitsInteger(field, value)) {
        Slot& slot = slots_[size_t(index)];
        slot.kind = Kind::Integer;
        slot.integer = value;
        return;
    }
    setValue(index, QVariant(value));
}

void RowWriter::setFloat(qsizetype index, double value) {
    // An infinite or NaN double, or a double for a field that is not float, goes through setValue,
    // so coerceValue decides what it becomes.
    if (fields_[index].isFloat() && std::isfinite(value)) {
        Slot& slot = slots_[size_t(index)];
        slot.kind = Kind::Float;
        slot.number = value;
        return;
    }
    setValue(index, QVariant(value));
}

void RowWriter::copy(qsizetype index, const RowReader& from, qsizetype field) {
    const FieldDef& target = fields_[index];
    const FieldDef& source = from.fields_[field];
    sqlite3_stmt* row = from.current().handle();
    const int column = from.column(field);
    Slot& slot = slots_[size_t(index)];
    const int storage = sqlite3_column_type(row, column);
    if (storage == SQLITE_NULL) {
        slot.kind = Kind::Null;
        return;
    }
    // The cases where the value already is what the field would make of it.
    if (sameKind(source, target)) {
        // An integer that does not fit the target drops out to setValue at the end, as does every
        // other case below that misses.
        if (storage == SQLITE_INTEGER && target.isInteger()) {
            const qint64 value = sqlite3_column_int64(row, column);
            if (fitsInteger(target, value)) {
                slot.kind = Kind::Integer;
                slot.integer = value;
                return;
            }
        } else if (storage == SQLITE_INTEGER && target.type == FieldType::Boolean) {
            slot.kind = Kind::Integer;
            slot.integer = sqlite3_column_int64(row, column) != 0 ? 1 : 0;
            return;
        } else if ((storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) && target.isFloat()) {
            const double value = sqlite3_column_double(row, column);
            if (std::isfinite(value)) {
                slot.kind = Kind::Float;
                slot.number = value;
                return;
            }
        } else if (storage == SQLITE_TEXT && (target.isText() || target.type == FieldType::Date)) {
            const auto* text = sqlite3_column_text(row, column);
            const int bytes = sqlite3_column_bytes(row, column);
            if (target.isText() && bytes == 0) {
                slot.kind = Kind::Null; // empty text is NULL
                return;
            }
            // Text is copied as raw bytes only when it reads back unchanged through QString and
            // its UTF-16 length is within target.size, where a size of 0 or less means no limit. A
            // date is copied only when it is already in stored form. Example: 12 bytes of
            // three-byte characters make 4 units, so they fit a field of size 4.
            const bool fits = target.isText() ? [&] {
                const qsizetype units = plainUtf16Length(text, bytes);
                return units > 0 && (target.size <= 0 || units <= target.size);
            }()
                                              : isStoredDate(text, bytes);
            if (fits) {
                slot.kind = Kind::Text;
                slot.bytes.assign(reinterpret_cast<const char*>(text), size_t(bytes));
                return;
            }
        }
    }
    // Every other case, including text too long for the target, takes the general way: the
    // reader's QVariant is passed through coerceValue.
    setValue(index, from.value(field));
}

// Field i of the reader goes to field i of the writer for the first count fields, so both must
// have at least count fields.
void RowWriter::copyFields(const RowReader& from, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        copy(i, from, i);
}

// Builds a QVariant back from the slot. A Text slot of a date field is parsed as an ISO date, and
// the integer of a Boolean field becomes a bool.
QVariant RowWriter::value(qsizetype index) const {
    const Slot& slot = slots_[size_t(index)];
    const FieldDef& field = fields_[index];
    switch (slot.kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return field.type == FieldType::Boolean ? QVariant(slot.integer != 0)
                                                : QVariant(slot.integer);
    case Kind::Float:
        return QVariant(slot.number);
    case Kind::Blob:
        return QVariant(QByteArray(slot.bytes.data(), qsizetype(slot.bytes.size())));
    case Kind::Text: {
        const QString text = QString::fromUtf8(slot.bytes.data(), qsizetype(slot.bytes.size()));
        if (field.type == FieldType::Date)
            return QVariant(QDate::fromString(text, Qt::ISODate));
        return QVariant(text);
    }
    }
    return {};
}

qint64 RowWriter::asInteger(qsizetype index) const {
    const Slot& slot = slots_[size_t(index)];
    if (slot.kind == Kind::Null)
        return 0;
    if (slot.kind == Kind::Integer)
        return slot.integer;
    return valueAsInteger(fields_[index], value(index), tableName_);
}

double RowWriter::asFloat(qsizetype index) const {
    const Slot& slot = slots_[size_t(index)];
    if (slot.kind == Kind::Null)
        return 0.0;
    if (slot.kind == Kind::Float)
        return slot.number;
    if (slot.kind == Kind::Integer)
        return double(slot.integer);
    return valueAsFloat(fields_[index], value(index), tableName_);
}

QString RowWriter::asString(qsizetype index) const {
    return valueAsString(fields_[index], value(index));
}

// The view points into the slot or into scratch_, so it stays valid only until the slot changes or
// text() is called again.
QByteArrayView RowWriter::text(qsizetype index) const {
    const Slot& slot = slots_[size_t(index)];
    if (slot.kind == Kind::Null)
        return {};
    if (slot.kind == Kind::Text && fields_[index].isText())
        return QByteArrayView(slot.bytes.data(), qsizetype(slot.bytes.size()));
    scratch_ = asString(index).toStdString();
    return QByteArrayView(scratch_.data(), qsizetype(scratch_.size()));
}

// Parameter numbers follow slot order, which matches the column list that the INSERT and UPDATE
// statements were built from.
void RowWriter::bindSlots(SqliteStatement& statement) {
    sqlite3_stmt* handle = statement.handle();
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        const int parameter = int(i + 1);
        int rc = SQLITE_OK;
        switch (slot.kind) {
        case Kind::Null:
            rc = sqlite3_bind_null(handle, parameter);
            break;
        case Kind::Integer:
            rc = sqlite3_bind_int64(handle, parameter, slot.integer);
            break;
        case Kind::Float:
            rc = sqlite3_bind_double(handle, parameter, slot.number);
            break;
        case Kind::Text: // the slot keeps the bytes until the statement has run
            rc = sqlite3_bind_text(handle, parameter, slot.bytes.data(), int(slot.bytes.size()),
                                   SQLITE_STATIC);
            break;
        case Kind::Blob:
            rc = sqlite3_bind_blob(handle, parameter, slot.bytes.data(), int(slot.bytes.size()),
                                   SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            connection_->db().fail(rc, writeContext_);
    }
}

void RowWriter::checkKeys(bool inserting) const {
    for (size_t k = 0; k < keyIndexes_.size(); ++k) {
        const qsizetype index = keyIndexes_[k];
        // An AutoInc key may be left NULL on insert, because the INSERT numbers it.
        if (index >= 0 && inserting && fields_[index].type == FieldType::AutoInc)
            continue;
        // A key field that is not among the bound fields cannot be set: an insert fails on it,
        // while an update leaves it as it is and passes.
        const bool empty = index < 0 ? inserting : isNull(index);
        if (empty)
            throw EngineError(
                EngineError::Kind::KeyViolation,
                QStringLiteral("テーブル「%1」のキー項目「%2」が空のため保存できません。")
                    .arg(tableName_, layout_.primaryKey[qsizetype(k)]));
    }
}

// Each bound key field is listed as name=value, for example code=A01, in the error that
// keyViolation builds.
void RowWriter::rethrowWithKey(const EngineError& error) const {
    QStringList parts;
    for (size_t k = 0; k < keyIndexes_.size(); ++k)
        if (keyIndexes_[k] >= 0)
            parts << QStringLiteral("%1=%2").arg(layout_.primaryKey[qsizetype(k)],
                                                 asString(keyIndexes_[k]));
    throw keyViolation(tableName_, error, parts);
}

qint64 RowWriter::insert() {
    checkKeys(true);
    if (!insert_.isPrepared()) {
        QStringList values;
        for (const FieldDef& field : fields_)
            values << (field.type == FieldType::AutoInc
                           ? QStringLiteral("coalesce(?, (SELECT ifnull(max(%1), 0) + 1 FROM %2))")
                                 .arg(quoteIdentifier(field.name), quoteIdentifier(layout_.name))
                           : QStringLiteral("?"));
        insert_ =
            connection_->takeStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(quoteIdentifier(layout_.name), columnList(fields_),
                                                values.join(QStringLiteral(", "))),
                                       writeContext_);
    }
    bindSlots(insert_);
    try {
        insert_.step();
    } catch (const EngineError& error) {
        if (error.kind() == EngineError::Kind::KeyViolation)
            rethrowWithKey(error);
        throw;
    }
    // The statement is reset after a successful step, so it holds no lock and can be bound again
    // for the next row.
    insert_.reset();
    // The version is raised only after a successful step, so a failed insert leaves it as it was.
    ++*tableVersion_;
    return sqlite3_last_insert_rowid(connection_->db().handle());
}

void RowWriter::update(qint64 rowId) {
    checkKeys(false);
    if (!update_.isPrepared()) {
        QStringList assignments;
        for (const FieldDef& field : fields_)
            assignments << quoteIdentifier(field.name) + QStringLiteral(" = ?");
        update_ = connection_->takeStatement(
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(quoteIdentifier(layout_.name), assignments.join(QStringLiteral(", "))),
            writeContext_);
    }
    bindSlots(update_);
    // The row id is the parameter after all the slots; for example, 5 bound fields put it at
    // parameter 6.
    update_.bindInt64(int(slots_.size()) + 1, rowId);
    try {
        update_.step();
    } catch (const EngineError& error) {
        if (error.kind() == EngineError::Kind::KeyViolation)
            rethrowWithKey(error);
        throw;
    }
    update_.reset();
    // No row changed means that no row has this rowid any more. That is reported as NotFound, and
    // the version is not raised.
    if (sqlite3_changes(connection_->db().handle()) == 0)
        throw EngineError(
            EngineError::Kind::NotFound,
            QStringLiteral("テーブル「%1」の書き込もうとしたレコードは、ほかで削除されました。")
                .arg(tableName_));
    ++*tableVersion_;
}

} // namespace marubo::store
