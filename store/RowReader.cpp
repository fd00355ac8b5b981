/*
 * Implements RowReader over two prepared statements borrowed from the table's connection. rows_
 * walks the ordered and filtered SELECT, and single_ fetches one row by its rowid. onRow_ points
 * at whichever of the two last stood on a row, and every value accessor reads straight from that
 * statement. Column 0 holds the rowid and field i sits at column i + 1. open binds the fields and
 * prepares rows_, rewind prepares it again, and close hands both statements back before it drops
 * the connection.
 */
#include "RowReader.h"

#include "BoundFields.h"
#include "Database.h"
#include "EngineError.h"
#include "FileConnection.h"
#include "RowOrder.h"
#include "SqlLexer.h"

#include <QDir>

namespace marubo::store {

RowReader::RowReader(Database& database, const QString& table)
    : database_(database), tableName_(table) {}

RowReader::~RowReader() {
    close();
}

void RowReader::setFieldNames(const QStringList& names) {
    if (isOpen())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("テーブル「%1」は開いているため、項目を変えられません。")
                              .arg(tableName_));
    declaredFields_ = names;
}

void RowReader::setIndexName(const QString& name) {
    // An index name and a field list exclude each other: setting one clears the other, so
    // resolveRowOrder sees only the one set last.
    indexName_ = name;
    indexFieldNames_.clear();
}

void RowReader::setIndexFieldNames(const QString& fields) {
    indexFieldNames_ = fields;
    indexName_.clear();
}

void RowReader::setFilter(const QString& text) {
    // The parsed filter is kept here and is applied only when prepare() next builds the SELECT, at
    // open or rewind.
    filter_ = FilterExpression::parse(text);
}

void RowReader::open() {
    if (isOpen())
        return;
    BoundFields bound = bindFields(database_, tableName_, declaredFields_);
    connection_ = std::move(bound.connection);
    layout_ = std::move(bound.layout);
    fields_ = std::move(bound.fields);
    // This is the message context for every statement taken while the reader is open.
    readContext_ = QStringLiteral("テーブル「%1」を読めません。").arg(tableName_);
    columns_ = columnList(fields_);
    try {
        prepare();
    } catch (...) {
        // close undoes what bindFields set up, so a failed open leaves the reader closed and the
        // connection released.
        close();
        throw;
    }
}

void RowReader::prepare() {
    const RowOrder order =
        resolveRowOrder(layout_, tableName_, indexName_, indexFieldNames_, &filter_);
    if (rows_.isPrepared()) // given back first: the same text takes it again
        connection_->giveBack(std::move(rows_));
    rows_ = {};
    // Example: with no index, no listed fields and primary key k, the order is the key alone, with
    // no rowid added. The text then reads SELECT rowid, <fields> FROM <table> ORDER BY <k>.
    SqliteStatement rows = connection_->takeStatement(
        QStringLiteral("SELECT rowid, %1 FROM %2%3 ORDER BY %4")
            .arg(columns_, quoteIdentifier(layout_.name),
                 order.whereSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + order.whereSql,
                 order.orderSql),
        readContext_);
    // SQLite parameters count from 1, so the filter's i-th literal binds to parameter i + 1.
    for (qsizetype i = 0; i < order.binds.size(); ++i)
        rows.bind(int(i + 1), order.binds[i]);
    rows_ = std::move(rows);
    // No row is current until the first next().
    onRow_ = nullptr;
    atEnd_ = false;
}

void RowReader::close() {
    if (!connection_)
        return;
    connection_->giveBack(std::move(rows_));
    connection_->giveBack(std::move(single_));
    rows_ = {};
    single_ = {};
    onRow_ = nullptr;
    fields_.clear();
    layout_ = {};
    connection_.reset();
}

// open already prepares the statement, so an open reader only prepares it again.
void RowReader::rewind() {
    if (!isOpen())
        open();
    else
        prepare();
}

bool RowReader::next() {
    if (!isOpen())
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("「%1」は開いていないため、この操作はできません。").arg(tableName_));
    // A row read by readRow is left here: single_ is reset, and the walk goes on from where rows_
    // stood, because readRow never moves rows_.
    if (onRow_ == &single_)
        single_.reset();
    // rows_ was reset when the end was reached, so stepping it again would start the walk over.
    // atEnd_ keeps next() returning false until rewind or open clears it.
    if (!atEnd_ && rows_.step()) {
        onRow_ = &rows_;
        return true;
    }
    rows_.reset(); // releases the read lock
    atEnd_ = true;
    onRow_ = nullptr;
    return false;
}

bool RowReader::readRow(qint64 rowId) {
    // single_ is prepared on its first use and is kept until close.
    if (!single_.isPrepared())
        single_ =
            connection_->takeStatement(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?1")
                                           .arg(columns_, quoteIdentifier(layout_.name)),
                                       readContext_);
    // The statement is reset before binding, because SQLite does not allow rebinding a statement
    // that is in the middle of stepping.
    single_.reset();
    single_.bindInt64(1, rowId);
    if (single_.step()) {
        onRow_ = &single_;
        return true;
    }
    single_.reset();
    onRow_ = nullptr;
    return false;
}

// Every value accessor goes through here, so each one throws the same way before the first row or
// after the last.
SqliteStatement& RowReader::current() const {
    if (!onRow_)
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("「%1」には読んでいる行がありません。").arg(tableName_));
    return *onRow_;
}

qsizetype RowReader::indexOf(const QString& name) const {
    const qsizetype index = indexOfField(fields_, name);
    if (index < 0)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("「%1」に項目「%2」がありません。").arg(tableName_, name));
    return index;
}

qint64 RowReader::rowId() const {
    return current().columnInt64(0);
}

bool RowReader::isNull(qsizetype index) const {
    // The storage type is checked on the raw column, before any conversion by the field's type.
    return sqlite3_column_type(current().handle(), column(index)) == SQLITE_NULL;
}

QVariant RowReader::value(qsizetype index) const {
    return current().columnFor(column(index), int(fields_[index].type));
}

// The fast paths read SQLite's own integer or double directly. Anything else, such as text stored
// in an integer field, goes through value() and valueAsInteger, which apply the field's rules.
// NULL reads as 0.
qint64 RowReader::asInteger(qsizetype index) const {
    const FieldDef& field = fields_[index];
    sqlite3_stmt* row = current().handle();
    const int storage = sqlite3_column_type(row, column(index));
    if (storage == SQLITE_NULL)
        return 0;
    if (storage == SQLITE_INTEGER && field.isInteger())
        return sqlite3_column_int64(row, column(index));
    if ((storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) && field.isFloat())
        return valueAsInteger(field, QVariant(sqlite3_column_double(row, column(index))),
                              tableName_);
    return valueAsInteger(field, value(index), tableName_);
}

double RowReader::asFloat(qsizetype index) const {
    const FieldDef& field = fields_[index];
    sqlite3_stmt* row = current().handle();
    const int storage = sqlite3_column_type(row, column(index));
    if (storage == SQLITE_NULL)
        return 0.0;
    // The order of the checks matters: a float field is read as a double even when SQLite stored
    // an integer there.
    if ((storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) && field.isFloat())
        return sqlite3_column_double(row, column(index));
    if (storage == SQLITE_INTEGER && field.isInteger())
        return double(sqlite3_column_int64(row, column(index)));
    return valueAsFloat(field, value(index), tableName_);
}

QString RowReader::asString(qsizetype index) const {
    return valueAsString(fields_[index], value(index));
}

} // namespace marubo::store
