/*
 * Manages a named handle for one folder, which holds a shared connection to that folder's tables
 * file and gets it from the session only when first needed. The handle registers with the session
 * on construction; on destruction it closes, then detaches. Transaction calls go through
 * requireConnection, which connects on demand but never creates the file. createTable connects
 * with creation allowed and wraps its statements in a transaction of its own unless the caller
 * already has one open. The folder can be changed only while no connection is held.
 */
#include "Database.h"

#include "EngineError.h"
#include "FileConnection.h"
#include "Session.h"

#include <QDir>
#include <QFileInfo>

namespace marubo::store {

Database::Database(Session& session, const QString& name, const QString& folder)
    : session_(session), name_(name), directory_(folder) {
    // From here until the destructor detaches it, the session keeps track of this handle.
    session_.attach(this);
}

Database::~Database() {
    // Closing comes before detaching, so the session still knows the handle while it closes the
    // handle's data sets.
    close();
    session_.detach(this);
}

void Database::setDirectory(const QString& folder) {
    if (connection_)
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("データベース「%1」は接続中のためフォルダを変えられません。")
                .arg(name_));
    directory_ = folder;
}

void Database::close() {
    // The data sets are closed while the connection is still held. Only after that does the handle
    // drop its share of the connection.
    session_.closeDataSetsOf(this);
    connection_.reset();
}

std::shared_ptr<FileConnection> Database::connection(bool create) {
    // Once connected, the cached connection is returned and the `create` flag is no longer looked
    // at.
    if (connection_)
        return connection_;
    // An empty folder is refused here and never handed to the session.
    if (directory_.isEmpty())
        throw EngineError(
            EngineError::Kind::NotFound,
            QStringLiteral("データベース「%1」のフォルダが指定されていません。").arg(name_));
    // With `create` false this may be null. A null result is stored as well, so the next call
    // tries to connect again.
    connection_ = session_.connect(directory_, create);
    return connection_;
}

FileConnection& Database::requireConnection() {
    // Passing false means a transaction never creates the file; a folder without one gives
    // NotFound.
    auto connection = this->connection(false);
    if (!connection)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("フォルダ「%1」にはデータがありません。")
                              .arg(QDir::toNativeSeparators(directory_)));
    return *connection;
}

void Database::startTransaction() {
    requireConnection().begin();
}

void Database::startReadTransaction() {
    requireConnection().beginRead();
}

void Database::commit() {
    requireConnection().commit();
}

void Database::rollback() {
    // With no connection, rollback does nothing instead of throwing.
    if (connection_)
        connection_->rollback();
}

bool Database::inTransaction() const {
    return connection_ && connection_->inTransaction();
}

void Database::createTable(const TableLayout& layout) {
    auto connection = this->connection(true);
    // When the caller's transaction is already under way, the statements join it, and the caller
    // commits or rolls back.
    const bool ownTransaction = !connection->inTransaction();
    if (ownTransaction)
        connection->begin();
    try {
        connection->db().exec(createTableSql(layout, false));
        for (const IndexDef& index : layout.indexes)
            connection->db().exec(createIndexSql(layout.name, index, false));
        if (ownTransaction)
            connection->commit();
    } catch (...) {
        if (ownTransaction)
            connection->rollback();
        throw;
    }
    // This is reached only after the table and its indexes were created; a failure rethrows before
    // it.
    connection->bumpEpoch();
}

bool Database::tableExists(const QString& table) {
    // A missing folder gives false without connecting. An existing folder without the file gives a
    // null connection, so the result is false as well.
    if (!connection_ && !QFileInfo(directory_).isDir())
        return false;
    auto connection = this->connection(false);
    return connection && findTableName(connection->db(), table).has_value();
}

QStringList Database::tableNames() {
    if (!connection_ && !QFileInfo(directory_).isDir())
        return {};
    auto connection = this->connection(false);
    return connection ? listTableNames(connection->db()) : QStringList();
}

TableLayout Database::tableLayout(const QString& table) {
    // Unlike tableExists, a missing file here is an error that names both the table and the
    // folder.
    auto connection = this->connection(false);
    if (!connection)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("テーブル「%1」がフォルダ「%2」にありません。")
                              .arg(table, QDir::toNativeSeparators(directory_)));
    return readTableLayout(connection->db(), table);
}

} // namespace marubo::store
