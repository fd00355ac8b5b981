/*
 * Presents one SQLite table as a DataSet whose rows are kept as an ordered list of rowids (rows_)
 * read by a list statement that prepareOrderAndFilter builds from the index name or index fields
 * and, when filtering is on, the filter. The current row is held by rowid in current_, and its
 * position in the list is worked out lazily through a rowid-to-position map. Field values come
 * either from a window of up to 64 rows read together by rowid, or from a single-row read. The
 * list and the window are tagged with a stamp made of the connection's epoch and a table version
 * counter held by the connection; writes through this table increment that counter, and a stamp
 * that no longer matches makes the cached data be read again. Every statement is borrowed from the
 * connection with takeStatement and returned with giveBack when it is replaced or the table
 * closes.
 */
#include "Table.h"

#include "Database.h"
#include "EngineError.h"
#include "FileConnection.h"
#include "RowOrder.h"
#include "Session.h"
#include "SqlLexer.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace marubo::store {

namespace {

// Rows read ahead at a time when walking a table.
constexpr int kWindowRows = 64;

} // namespace

// Only stores the names; nothing is read until doOpen.
Table::Table(Session& session, const QString& databaseName, const QString& tableName)
    : DataSet(session), tableName_(tableName) {
    setDatabaseName(databaseName);
}

Table::~Table() {
    close();
}

// The open layout, quoted name and prepared statements all come from the name, so it can change
// only while the table is closed. Otherwise a State error is thrown.
void Table::setTableName(const QString& name) {
    if (isActive())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("テーブル「%1」は開いているため、名前を変えられません。")
                              .arg(tableName_));
    tableName_ = name;
}

// When the list is empty, every field of the table is opened; otherwise only these fields are
// opened, in this order (see doOpen). The list can change only while the table is closed.
void Table::setFieldNames(const QStringList& names) {
    if (isActive())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("テーブル「%1」は開いているため、項目を変えられません。")
                              .arg(tableName_));
    declaredFields_ = names;
}

// An empty field list is passed, so an index name and index field names are never both in effect.
void Table::setIndexName(const QString& name) {
    changeOrder(name, QString());
}

// An empty index name is passed, so setting fields drops any index name set before.
void Table::setIndexFieldNames(const QString& fields) {
    changeOrder(QString(), fields);
}

// The new values are stored first, so a closed table simply keeps them for doOpen. On an open
// table the list statement is prepared again. If that throws, the old values and their statement
// are put back before rethrowing, so the table keeps its previous order.
void Table::changeOrder(const QString& indexName, const QString& indexFields) {
    const QString oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = indexName;
    indexFieldNames_ = indexFields;
    if (!isActive())
        return;
    checkBrowseMode();
    try {
        prepareOrderAndFilter();
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        prepareOrderAndFilter();
        throw;
    }
    // current_ is kept, so after reordering the same row is found again at its new position when
    // it is next asked for.
    forgetList(); // the current row stays current
    notify(DataSetEvent::DataChanged);
}

// The text is parsed before anything changes, so a parse error leaves the old filter in place.
// While filtering is off, or the table is closed, the new filter is only stored.
void Table::setFilter(const QString& text) {
    FilterExpression parsed = FilterExpression::parse(text);
    const FilterExpression old = filter_;
    filter_ = std::move(parsed);
    if (!isActive() || !filtered_)
        return;
    checkBrowseMode();
    try {
        prepareOrderAndFilter();
    } catch (...) {
        filter_ = old;
        prepareOrderAndFilter();
        throw;
    }
    forgetList();
    // Unlike a change of order, a change of filter sends the cursor to the first row at the next
    // settle.
    pendingFirst_ = true;
    notify(DataSetEvent::DataChanged);
}

// Nothing happens when the flag is unchanged. If preparing fails, the flag is turned back to its
// old value before rethrowing.
void Table::setFiltered(bool filtered) {
    if (filtered == filtered_)
        return;
    filtered_ = filtered;
    if (!isActive())
        return;
    checkBrowseMode();
    try {
        prepareOrderAndFilter();
    } catch (...) {
        filtered_ = !filtered;
        prepareOrderAndFilter();
        throw;
    }
    forgetList();
    pendingFirst_ = true;
    notify(DataSetEvent::DataChanged);
}

// An open table exists without further checks. The folder is the Database's directory when one is
// found; otherwise it is the current path for an empty database name, or else the name itself used
// as a folder.
bool Table::exists() {
    if (isActive())
        return true;
    Database* handle = session().findDatabase(databaseName());
    const QString folder = handle                     ? handle->directory()
                           : databaseName().isEmpty() ? QDir::currentPath()
                                                      : databaseName();
    // Without a connected Database, a folder that is missing or is not a directory gives false
    // before any connection is tried.
    if (!handle || !handle->isConnected())
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return false;
    auto connection = resolveConnection(false);
    return connection && findTableName(connection->db(), tableName_).has_value();
}

// The returned pointer points into layout_, so it is valid only until doOpen or doClose replaces
// the layout.
const FieldDef* Table::layoutField(const QString& name) const {
    const qsizetype index = layout_.fieldIndex(name);
    return index < 0 ? nullptr : &layout_.fields[index];
}

// Order of steps: get a connection, read the layout, choose the fields, derive names and contexts,
// take the version counter, then prepare the list statement and reset the cursor state. A missing
// connection throws NotFound with the folder in native separators.
void Table::doOpen() {
    connection_ = resolveConnection(false);
    if (!connection_) {
        const QString folder = database()                 ? database()->directory()
                               : databaseName().isEmpty() ? QDir::currentPath()
                                                          : databaseName();
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("テーブル「%1」がフォルダ「%2」にありません。")
                              .arg(tableName_, QDir::toNativeSeparators(folder)));
    }
    layout_ = connection_->layout(tableName_);
    QList<FieldDef> defs;
    // With declared fields, each name must be in the layout; the first unknown name throws
    // NotFound.
    if (declaredFields_.isEmpty()) {
        defs = layout_.fields;
    } else {
        for (const QString& name : declaredFields_) {
            const FieldDef* def = layoutField(name);
            if (!def)
                throw EngineError(
                    EngineError::Kind::NotFound,
                    QStringLiteral("テーブル「%1」に項目「%2」がありません（フォルダ「%3」）。")
                        .arg(tableName_, name, QDir::toNativeSeparators(connection_->folder())));
            defs << *def;
        }
    }
    setFields(defs);
    quotedName_ = quoteIdentifier(layout_.name);
    readContext_ = QStringLiteral("テーブル「%1」を読めません。").arg(tableName_);
    writeContext_ = QStringLiteral("テーブル「%1」にレコードを保存できません。").arg(tableName_);
    keyIndexes_.clear();
    // One entry per primary-key field, giving its index among the opened fields; checkKeyFields
    // treats a negative index as a key field that is not opened.
    for (const QString& key : layout_.primaryKey)
        keyIndexes_.push_back(indexOfField(defs, key));
    // This is a pointer to a counter kept by the connection. stamp, listFresh and the write paths
    // all dereference it, so it must be set before any of them runs.
    tableVersion_ = connection_->tableVersion(layout_.name);
    // The statements that read rows are prepared when first needed.
    windowStart_ = -1;
    window_.clear();
    prepareOrderAndFilter();
    forgetList();
    current_.reset();
    lastPosition_ = -1;
    // The first access moves to row 0 through settle.
    pendingFirst_ = true;
    loadedRow_.reset();
}

// A prepared statement goes back to the connection for reuse. The member is left empty either way,
// so isPrepared() is false afterwards.
void Table::giveBack(SqliteStatement& statement) {
    if (connection_ && statement.isPrepared())
        connection_->giveBack(std::move(statement));
    statement = {};
}

// The statements are given back before connection_ is reset, because giveBack needs the
// connection.
void Table::doClose() {
    giveBack(listStatement_);
    giveBack(rowStatement_);
    giveBack(windowStatement_);
    window_.clear();
    windowStart_ = -1;
    giveBack(insertStatement_);
    for (auto& [fields, statement] : updateStatements_)
        giveBack(statement);
    updateStatements_.clear();
    giveBack(deleteStatement_);
    for (auto& [count, statement] : findStatements_)
        giveBack(statement);
    findStatements_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    positions_.clear();
    positionsValid_ = false;
    listValid_ = false;
    current_.reset();
    position_ = -1;
    pendingFirst_ = false;
    loadedRow_.reset();
    tableVersion_ = nullptr;
    layout_ = {};
    connection_.reset();
}

// resolveRowOrder turns the order and, only when filtered_, the filter into WHERE text, its bind
// values, ORDER BY text, sort fields and filter fields. The list statement selects only rowids.
void Table::prepareOrderAndFilter() {
    const RowOrder order = resolveRowOrder(layout_, tableName_, indexName_, indexFieldNames_,
                                           filtered_ ? &filter_ : nullptr);
    const QString& where = order.whereSql;
    const QString& orderSql = order.orderSql;
    SqliteStatement list = connection_->takeStatement(
        QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
            .arg(quotedName_, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                 orderSql),
        readContext_);
    // The members change only after takeStatement has succeeded, so an error from either call
    // leaves the previous order fully in place.
    sortFields_ = order.sortFields;
    whereSql_ = order.whereSql;
    whereBinds_ = order.binds;
    filterFields_ = order.filterFields;
    orderSql_ = order.orderSql;
    giveBack(listStatement_);
    listStatement_ = std::move(list);
    // Cached find statements embed the old WHERE and ORDER BY text, so they are all dropped.
    for (auto& [count, statement] : findStatements_)
        giveBack(statement);
    findStatements_.clear();
}

// Marks the list, the position map and the window as stale without touching current_, so the
// current row is looked up again later.
void Table::forgetList() {
    listValid_ = false;
    positionsValid_ = false;
    windowStart_ = -1;
    position_ = -1;
}

// Cached rows carry this pair; a change of epoch or of the table version makes them out of date.
std::pair<quint64, quint64> Table::stamp() const {
    return {connection_->epoch(), *tableVersion_};
}

// The list is usable only when it was read and neither the epoch nor the table version has moved
// since it was read.
bool Table::listFresh() const {
    return listValid_ && connection_->epoch() == syncedEpoch_ && *tableVersion_ == syncedVersion_;
}

// The WHERE values are bound to parameters 1, 2, … in the order resolveRowOrder gave them, then
// every matching rowid is read into rows_.
void Table::refreshList() {
    rows_.clear();
    listStatement_.reset();
    for (qsizetype i = 0; i < whereBinds_.size(); ++i)
        listStatement_.bind(int(i + 1), whereBinds_[i]);
    while (listStatement_.step())
        rows_.push_back(listStatement_.columnInt64(0));
    listStatement_.reset(); // releases the read lock
    listValid_ = true;
    syncedEpoch_ = connection_->epoch();
    syncedVersion_ = *tableVersion_;
    positionsValid_ = false;
    windowStart_ = -1; // the rows read ahead belong to the old list's positions
    position_ = -1;
    // With no current row, the position stays -1 until settle or a move sets it.
    if (!current_)
        return;
    const qsizetype found = positionOf(*current_);
    if (found >= 0) {
        position_ = found;
        lastPosition_ = found;
        return;
    }
    // The current row has gone or left the filter: land on the row now in its place.
    if (rows_.empty()) {
        current_.reset();
        return;
    }
    // Example: the list had 10 rows with the current row last (lastPosition_ 9); it was deleted
    // elsewhere, so the new list has 9 rows and clamp(9, 0, 8) makes position 8, the new last row,
    // current.
    setCurrentPosition(std::clamp<qsizetype>(lastPosition_, 0, qsizetype(rows_.size()) - 1));
}

// The map is rebuilt only after the list changed, one pass over rows_. It returns -1 for a rowid
// that is not in the list.
qsizetype Table::positionOf(qint64 rowId) {
    if (!positionsValid_) {
        positions_.clear();
        positions_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            positions_.emplace(rows_[i], qsizetype(i));
        positionsValid_ = true;
    }
    const auto found = positions_.find(rowId);
    return found == positions_.end() ? -1 : found->second;
}

// Carries out a pending move to the first row once. BOF is set; EOF is set only when there are no
// rows.
void Table::settle() {
    if (!pendingFirst_)
        return;
    pendingFirst_ = false;
    const qsizetype count = visibleCount();
    setCurrentPosition(count > 0 ? 0 : -1);
    bof_ = true;
    eof_ = count == 0;
}

qsizetype Table::visibleCount() {
    if (!listFresh())
        refreshList();
    return qsizetype(rows_.size());
}

// A stale list is read again, and refreshList then places the current row itself. With a fresh
// list but an unknown position (after findKey or an insert, for example), the row is looked up
// here, with the same clamping when it has gone. The result is -1 when there is no current row.
qsizetype Table::currentPosition() {
    if (!listFresh()) {
        refreshList();
    } else if (position_ < 0 && current_) {
        const qsizetype found = positionOf(*current_);
        if (found >= 0) {
            position_ = found;
            lastPosition_ = found;
        } else if (rows_.empty()) {
            current_.reset();
        } else {
            setCurrentPosition(
                std::clamp<qsizetype>(lastPosition_, 0, qsizetype(rows_.size()) - 1));
        }
    }
    return current_ ? position_ : -1;
}

bool Table::hasCurrentRow() {
    return current_.has_value();
}

// A non-negative position must be below rows_.size(). lastPosition_ is remembered so that a later
// refresh can land near it.
void Table::setCurrentPosition(qsizetype position) {
    position_ = position;
    if (position >= 0) {
        lastPosition_ = position;
        current_ = rows_[size_t(position)];
    } else {
        current_.reset();
    }
}

// Without a current row the buffer is emptied. When the loaded row and stamp already match,
// nothing is read.
void Table::loadBuffer() {
    if (!current_) {
        clearBuffer();
        loadedRow_.reset();
        return;
    }
    const std::pair<quint64, quint64> now = stamp();
    if (loadedRow_ == current_ && loadedStamp_ == now)
        return;
    // Walking: take the row from the rows read ahead, reading the next ones when needed.
    if (position_ >= 0 && listFresh()) {
        const qsizetype offset = position_ - windowStart_;
        const bool inWindow = windowStart_ >= 0 && windowStamp_ == now && offset >= 0 &&
                              offset < qsizetype(window_.size());
        if (!inWindow)
            readWindow(position_);
        const auto& row = window_[size_t(position_ - windowStart_)];
        // An empty entry means the rowid is in the list but was not returned by the window query.
        // The code then falls through to a direct read by rowid.
        if (row) {
            buffer_ = *row;
            loadedRow_ = current_;
            loadedStamp_ = now;
            return;
        }
    }
    if (readStoredRow()) {
        loadedRow_ = current_;
        loadedStamp_ = now;
        return;
    }
    // Deleted through another cursor: move to the row now in its place.
    const qint64 missing = *current_;
    listValid_ = false;
    refreshList();
    if (current_ && *current_ != missing) {
        loadBuffer();
    } else {
        current_.reset();
        clearBuffer();
        loadedRow_.reset();
    }
}

void Table::reloadForEdit() {
    // Another program may have changed the row since it was read: an edit starts
    // from what the file holds now. Inside a transaction of ours nobody else can
    // write, and the row as read is the row as stored.
    if (current_ && !connection_->inTransaction() && readStoredRow()) {
        loadedRow_ = current_;
        loadedStamp_ = stamp();
        // The stamp just taken is passed as the old stamp, so only a window that is already
        // current gets its copy of this row replaced with the values just read.
        keepWindowRow(loadedStamp_);
        return;
    }
    loadBuffer();
}

// Requires current_. The statement selects the opened fields in their order, so column i fills
// buffer_[i], converted by columnFor for that field's type. It returns false when no row has that
// rowid.
bool Table::readStoredRow() {
    if (!rowStatement_.isPrepared())
        rowStatement_ =
            connection_->takeStatement(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                           .arg(columnList(fieldDefs()), quotedName_),
                                       readContext_);
    rowStatement_.reset();
    rowStatement_.bindInt64(1, *current_);
    const bool found = rowStatement_.step();
    if (found) {
        const QList<FieldDef>& defs = fieldDefs();
        for (qsizetype i = 0; i < defs.size(); ++i)
            buffer_[i] = rowStatement_.columnFor(int(i), int(defs[i].type));
    }
    // Resetting after the single step releases the read lock.
    rowStatement_.reset();
    return found;
}

// The window is read again when it is stale or does not cover the position. A row missing from the
// window gives a null QVariant.
QVariant Table::rowValue(qsizetype position, qsizetype index) {
    // The list is fresh here: the caller has just counted the rows.
    const std::pair<quint64, quint64> now = stamp();
    const qsizetype offset = position - windowStart_;
    if (!(windowStart_ >= 0 && windowStamp_ == now && offset >= 0 &&
          offset < qsizetype(window_.size())))
        readWindow(position);
    const auto& row = window_[size_t(position - windowStart_)];
    return row ? (*row)[index] : QVariant();
}

// Reads at most 64 rows around a position into window_. Example: the window starts at 128 and
// position 100 is asked for, so this is a backward move; start = max(0, 100 − 63) = 37 and end =
// 101, which puts the position in the last slot. Moving forward to 140 with 150 rows gives start
// 140 and end 150.
void Table::readWindow(qsizetype position) {
    const qsizetype count = qsizetype(rows_.size());
    // Moving backwards, read the rows before the position; otherwise those after it.
    qsizetype start = position;
    if (windowStart_ >= 0 && position < windowStart_)
        start = qMax<qsizetype>(0, position - kWindowRows + 1);
    const qsizetype end = qMin<qsizetype>(count, start + kWindowRows);
    std::unordered_map<qint64, qsizetype> offsets;
    // The statement always has 64 placeholders, so one prepared statement serves every window
    // size. Unused slots are bound to NULL, and rowid IN (…, NULL) matches nothing for them.
    if (!windowStatement_.isPrepared()) {
        QStringList placeholders;
        for (int i = 0; i < kWindowRows; ++i)
            placeholders << QStringLiteral("?");
        windowStatement_ = connection_->takeStatement(
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                .arg(columnList(fieldDefs()), quotedName_, placeholders.join(QLatin1Char(','))),
            readContext_);
    }
    windowStatement_.reset();
    for (int i = 0; i < kWindowRows; ++i) {
        if (start + i < end) {
            // The IN query returns rows in no set order, so offsets maps each rowid back to its
            // slot in the window.
            offsets.emplace(rows_[size_t(start + i)], i);
            windowStatement_.bindInt64(i + 1, rows_[size_t(start + i)]);
        } else {
            windowStatement_.bind(i + 1, QVariant());
        }
    }
    // Slots start empty; a rowid that is no longer stored leaves its slot empty, and loadBuffer
    // and rowValue check for that.
    window_.assign(size_t(end - start), std::nullopt);
    const QList<FieldDef>& defs = fieldDefs();
    while (windowStatement_.step()) {
        const auto found = offsets.find(windowStatement_.columnInt64(0));
        if (found == offsets.end())
            continue;
        QVector<QVariant> values(defs.size());
        for (qsizetype i = 0; i < defs.size(); ++i)
            values[i] = windowStatement_.columnFor(int(i + 1), int(defs[i].type));
        window_[size_t(found->second)] = std::move(values);
    }
    windowStatement_.reset(); // releases the read lock
    windowStart_ = start;
    windowStamp_ = stamp();
}

// Requires current_. Acts only when the window was current as of oldStamp. It re-tags the window
// with the present stamp and replaces the cached copy of the current row with buffer_, scanning
// the whole window for its rowid.
void Table::keepWindowRow(std::pair<quint64, quint64> oldStamp) {
    // An edit posted through this table changes only its own row: keep the rows
    // read ahead, with that row as posted.
    if (windowStart_ < 0 || windowStamp_ != oldStamp)
        return;
    windowStamp_ = stamp();
    for (size_t i = 0; i < window_.size(); ++i)
        if (rows_[size_t(windowStart_) + i] == *current_)
            window_[i] = buffer_;
}

// Saves the cursor state that cancelInsert restores. Resetting loadedRow_ makes the next load read
// the row again rather than trust the buffer.
void Table::beginInsert() {
    savedCurrent_ = current_;
    savedPosition_ = position_;
    savedPendingFirst_ = pendingFirst_;
    loadedRow_.reset();
}

void Table::cancelInsert() {
    current_ = savedCurrent_;
    position_ = savedPosition_;
    pendingFirst_ = savedPendingFirst_;
    loadedRow_.reset();
}

// An AutoInc key field is skipped while inserting, because the insert fills a null value (see
// doPost). A key field that is not opened (negative index) counts as empty only while inserting,
// since an update leaves the stored key as it is. The first empty key throws KeyViolation.
void Table::checkKeyFields() {
    const bool inserting = state() == DataSetState::Insert;
    for (size_t k = 0; k < keyIndexes_.size(); ++k) {
        const qsizetype index = keyIndexes_[k];
        if (index >= 0 && inserting && fieldDefs()[index].type == FieldType::AutoInc)
            continue;
        const bool empty = index < 0 ? inserting : buffer_[index].isNull();
        if (empty)
            throw EngineError(
                EngineError::Kind::KeyViolation,
                QStringLiteral("テーブル「%1」のキー項目「%2」が空のため保存できません。")
                    .arg(tableName_, layout_.primaryKey[qsizetype(k)]));
    }
}

// Adds "key=value" for each primary-key field that is opened, leaving out keys that are not, and
// always throws the result of keyViolation.
void Table::rethrowWithKey(const EngineError& error) {
    QStringList parts;
    for (const QString& key : layout_.primaryKey) {
        const qsizetype index = indexOfField(fieldDefs(), key);
        if (index >= 0)
            parts << QStringLiteral("%1=%2").arg(key,
                                                 valueAsString(fieldDefs()[index], buffer_[index]));
    }
    throw keyViolation(tableName_, error, parts);
}

// If the list was fresh and the edit cannot have moved the row, the new version is taken as
// synced, so the list stays valid and the window keeps the posted row. Otherwise the list is stale
// and the position unknown.
void Table::markOwnChange(bool orderMayChange) {
    const bool wasFresh = listFresh();
    const auto oldStamp = stamp();
    ++*tableVersion_;
    if (wasFresh && !orderMayChange) {
        syncedVersion_ = *tableVersion_;
        keepWindowRow(oldStamp);
    } else {
        listValid_ = false;
        position_ = -1;
    }
}

void Table::doPost(bool inserting) {
    checkKeyFields();
    const QList<FieldDef>& defs = fieldDefs();
    const QString& table = quotedName_;
    try {
        // All opened fields are inserted. An AutoInc field with a null value gets max + 1 from the
        // table: with a stored maximum of 41 it gets 42, and an empty table gives 1.
        if (inserting) {
            if (!insertStatement_.isPrepared()) {
                QStringList values;
                for (const FieldDef& def : defs)
                    values << (def.type == FieldType::AutoInc
                                   ? QStringLiteral(
                                         "coalesce(?, (SELECT ifnull(max(%1), 0) + 1 FROM %2))")
                                         .arg(quoteIdentifier(def.name), table)
                                   : QStringLiteral("?"));
                insertStatement_ = connection_->takeStatement(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, columnList(defs), values.join(QStringLiteral(", "))),
                    writeContext_);
            }
            insertStatement_.reset();
            for (qsizetype i = 0; i < defs.size(); ++i)
                insertStatement_.bind(int(i + 1), buffer_[i]);
            insertStatement_.step();
            insertStatement_.reset();
            // The rowid is taken from the connection's handle right after the single step.
            const qint64 rowId = sqlite3_last_insert_rowid(connection_->db().handle());
            ++*tableVersion_;
            listValid_ = false;
            // The new row becomes current with an unknown position, found once the list is read
            // again. Clearing pendingFirst_ keeps settle from jumping to the first row.
            current_ = rowId;
            position_ = -1;
            pendingFirst_ = false;
        } else {
            // Only the fields changed in this edit are written, so that what another
            // program changed meanwhile in the other fields stays. With none changed,
            // the row is only looked for, to report it when it has gone.
            std::vector<qsizetype> changed;
            // Example: with four fields where only the second and fourth changed, the key is
            // "0101". Every edit that changes the same fields reuses one cached statement.
            QByteArray fieldsSet(defs.size(), '0'); // the statement's key: one mark per field
            // A key of one INTEGER field is SQLite's row id: changing the key moves
            // the row, and only then the update has to say where the row is now.
            bool movesRow = false;
            for (qsizetype i = 0; i < defs.size(); ++i) {
                if (!fieldChanged(i))
                    continue;
                fieldsSet[i] = '1';
                changed.push_back(i);
                if (layout_.primaryKey.size() == 1 && defs[i].type == FieldType::Integer &&
                    defs[i].name.compare(layout_.primaryKey.first(), Qt::CaseInsensitive) == 0)
                    movesRow = true;
            }
            SqliteStatement& update = updateStatements_[fieldsSet];
            if (!update.isPrepared()) {
                QStringList sets;
                for (const qsizetype i : changed)
                    sets << quoteIdentifier(defs[i].name) + QStringLiteral(" = ?");
                const QString assignments = sets.join(QStringLiteral(", "));
                QString sql =
                    changed.empty()
                        ? QStringLiteral("SELECT rowid FROM %1 WHERE rowid = ?").arg(table)
                        : QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                              .arg(table, assignments);
                if (movesRow)
                    sql += QStringLiteral(" RETURNING rowid");
                update = connection_->takeStatement(sql, writeContext_);
            }
            update.reset();
            int parameter = 1;
            for (const qsizetype i : changed)
                update.bind(parameter++, buffer_[i]);
            // The rowid is always the last parameter, after one parameter for each changed field.
            update.bindInt64(parameter, *current_);
            // A row comes back from the SELECT or from RETURNING; a plain UPDATE is
            // done at its first step (stepping it again would run it once more).
            bool found = update.step();
            qint64 rowId = *current_;
            if (found) {
                rowId = update.columnInt64(0);
                // A SELECT or RETURNING statement is stepped to its end before it is reset.
                while (update.step())
                    ;
            }
            update.reset();
            // A plain UPDATE returns no row, so whether the row still existed is judged by the
            // change count.
            if (!changed.empty() && !movesRow)
                found = sqlite3_changes(connection_->db().handle()) > 0;
            if (!found)
                throw EngineError(
                    EngineError::Kind::NotFound,
                    QStringLiteral("テーブル「%1」の編集中のレコードは、ほかで削除されました。")
                        .arg(tableName_));
            // When nothing changed, nothing was written, so the version is not incremented.
            if (changed.empty()) {
                loadedRow_.reset();
                return;
            }
            bool orderMayChange = rowId != *current_;
            current_ = rowId;
            // Example: with sort fields {"Name"}, a change to the field "name" matches without
            // regard to case, so the list is read again. Filter fields are compared in lower case.
            for (const qsizetype i : changed)
                if (sortFields_.contains(defs[i].name, Qt::CaseInsensitive) ||
                    filterFields_.contains(defs[i].name.toLower()))
                    orderMayChange = true;
            markOwnChange(orderMayChange);
        }
    } catch (const EngineError& error) {
        if (error.kind() == EngineError::Kind::KeyViolation)
            rethrowWithKey(error);
        throw;
    }
    // The next load reads the row as stored, including values the database filled in.
    loadedRow_.reset();
}

// Requires current_. If the row moved away while the list was brought up to date, current_ differs
// from target and NotFound is thrown. Otherwise position_ is the row's position.
void Table::doDelete() {
    const qint64 target = *current_;
    currentPosition(); // brings the list up to date
    if (!current_ || *current_ != target)
        throw EngineError(
            EngineError::Kind::NotFound,
            QStringLiteral("テーブル「%1」の削除しようとしたレコードは、ほかで削除されました。")
                .arg(tableName_));
    if (!deleteStatement_.isPrepared())
        deleteStatement_ = connection_->takeStatement(
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quotedName_),
            QStringLiteral("テーブル「%1」のレコードを削除できません。").arg(tableName_));
    deleteStatement_.reset();
    deleteStatement_.bindInt64(1, target);
    deleteStatement_.step();
    deleteStatement_.reset();
    ++*tableVersion_;
    // The rowid is removed from the list in place and the new version is taken as synced, so the
    // list is not read again. The window's old stamp no longer matches, so it will be read again
    // with the shifted positions.
    rows_.erase(rows_.begin() + position_);
    positionsValid_ = false;
    syncedVersion_ = *tableVersion_;
    loadedRow_.reset();
    const qsizetype count = qsizetype(rows_.size());
    if (count == 0) {
        setCurrentPosition(-1);
        bof_ = eof_ = true;
    } else if (position_ < count) {
        setCurrentPosition(position_);
        bof_ = eof_ = false;
    } else {
        setCurrentPosition(count - 1);
        eof_ = true;
        bof_ = false;
    }
}

// A bookmark holds the rowid, so it survives reordering and filtering as long as the row stays in
// the list.
Bookmark Table::doBookmark() {
    return current_ ? Bookmark{*current_} : Bookmark{};
}

// The list is brought up to date first. A rowid that is deleted or outside the filter throws
// NotFound.
void Table::doGotoBookmark(const Bookmark& bookmark) {
    visibleCount();
    const qsizetype position = bookmark.isValid() ? positionOf(*bookmark.key) : -1;
    if (position < 0)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("テーブル「%1」に戻る先のレコードがありません"
                                         "（削除されたか、絞り込みの外です）。")
                              .arg(tableName_));
    pendingFirst_ = false;
    setCurrentPosition(position);
}

// Matches the first `values.size()` sort fields with IS, so a null value matches a null field.
// With the current filter and order and LIMIT 1, the result is the first matching row in the
// table's order. Statements are cached by the number of values given.
bool Table::findKey(const QVariantList& values) {
    requireActive();
    checkBrowseMode();
    if (sortFields_.isEmpty())
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("テーブル「%1」には検索に使う索引がありません。").arg(tableName_));
    if (values.isEmpty() || values.size() > sortFields_.size())
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("テーブル「%1」の検索：キーの値は %2 個までです（%3 個あります）。")
                .arg(tableName_)
                .arg(sortFields_.size())
                .arg(values.size()));
    const int count = int(values.size());
    SqliteStatement& statement = findStatements_[count];
    if (!statement.isPrepared()) {
        QStringList conditions;
        if (!whereSql_.isEmpty())
            conditions << whereSql_;
        for (int i = 0; i < count; ++i)
            conditions << quoteIdentifier(sortFields_[i]) + QStringLiteral(" IS ?");
        statement = connection_->takeStatement(
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1")
                .arg(quotedName_, conditions.join(QStringLiteral(" AND ")), orderSql_),
            QStringLiteral("テーブル「%1」を検索できません。").arg(tableName_));
    }
    statement.reset();
    int parameter = 1;
    // The WHERE values come first because the filter conditions come first in the statement. The
    // key values follow, each converted for its field by coerceValue.
    for (const QVariant& bind : whereBinds_)
        statement.bind(parameter++, bind);
    for (int i = 0; i < count; ++i)
        statement.bind(parameter++,
                       coerceValue(*layoutField(sortFields_[i]), values[i], tableName_));
    const bool found = statement.step();
    const qint64 rowId = found ? statement.columnInt64(0) : 0;
    statement.reset();
    if (!found)
        return false;
    current_ = rowId;
    position_ = -1;
    pendingFirst_ = false;
    // The position is filled in at once only when the map is already built for a fresh list;
    // otherwise currentPosition finds it later.
    if (listFresh() && positionsValid_) {
        position_ = positionOf(rowId);
        lastPosition_ = position_;
    }
    bof_ = eof_ = false;
    notify(DataSetEvent::Scrolled);
    return true;
}

// On an open table, any pending edit is cancelled first. The connection is this table's own when
// open, or one resolved for the purpose when closed.
void Table::emptyTable() {
    if (isActive())
        cancel();
    auto connection = isActive() ? connection_ : resolveConnection(false);
    // findTableName gives the name as stored, which the DELETE then uses. With no connection, or
    // no such table, NotFound is thrown.
    const std::optional<QString> actual =
        connection ? findTableName(connection->db(), tableName_) : std::nullopt;
    if (!actual)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("テーブル「%1」がありません。").arg(tableName_));
    // A one-off statement is used here rather than a borrowed one, and bumpTable then reports the
    // change to the connection.
    SqliteStatement clear(connection->db(),
                          QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(*actual)),
                          QStringLiteral("テーブル「%1」を空にできません。").arg(tableName_));
    clear.step();
    connection->bumpTable(*actual);
    if (!isActive())
        return;
    // An open table is left empty: no current row, BOF and EOF both set, and no pending move to
    // the first row.
    forgetList();
    current_.reset();
    lastPosition_ = -1;
    pendingFirst_ = false;
    loadedRow_.reset();
    bof_ = eof_ = true;
    notify(DataSetEvent::DataChanged);
}

} // namespace marubo::store
