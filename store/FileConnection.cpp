#include "FileConnection.h"

#include "DataSetFile.h"

#include <QDir>

namespace marubo::store {

FileConnection::FileConnection(const QString& folder, bool create, int busyTimeoutMs)
    : folder_(folder), db_(tablesFilePath(folder), create, busyTimeoutMs) {}

quint64* FileConnection::tableVersion(const QString& table) {
    return &versions_[table.toLower()];
}

void FileConnection::bumpTable(const QString& table) {
    ++versions_[table.toLower()];
}

TableLayout FileConnection::layout(const QString& table) {
    if (!schemaVersion_.isPrepared())
        schemaVersion_ = SqliteStatement(db_, QStringLiteral("PRAGMA schema_version"));
    schemaVersion_.reset();
    const qint64 version = schemaVersion_.step() ? schemaVersion_.columnInt64(0) : -1;
    schemaVersion_.reset(); // releases the read lock
    if (version != layoutsVersion_) {
        layouts_.clear();
        layoutsVersion_ = version;
    }
    const QString key = table.toLower();
    if (const auto found = layouts_.find(key); found != layouts_.end())
        return found->second;
    TableLayout layout = readTableLayout(db_, table);
    layouts_.emplace(key, layout);
    return layout;
}

namespace {

// Few statements are open on one file at a time; more idle ones are not kept.
constexpr size_t kIdleStatements = 96;

QString statementKey(const QString& sql, const QString& context) {
    return sql + QChar(0) + context;
}

} // namespace

SqliteStatement FileConnection::takeStatement(const QString& sql, const QString& context) {
    if (const auto found = idle_.find(statementKey(sql, context)); found != idle_.end()) {
        SqliteStatement statement = std::move(found->second);
        idle_.erase(found);
        return statement;
    }
    return SqliteStatement(db_, sql, context);
}

void FileConnection::giveBack(SqliteStatement statement) {
    if (!statement.isPrepared() || idle_.size() >= kIdleStatements)
        return;
    statement.reset(); // holds no lock while idle
    statement.clearBindings();
    const QString key = statementKey(statement.sql(), statement.context());
    idle_.emplace(key, std::move(statement));
}

bool FileConnection::inTransaction() const {
    return sqlite3_get_autocommit(db_.handle()) == 0;
}

void FileConnection::requireNoTransaction() const {
    if (inTransaction())
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("フォルダ「%1」のトランザクションはすでに開始されています。")
                .arg(QDir::toNativeSeparators(folder_)));
}

void FileConnection::begin() {
    requireNoTransaction();
    // Take the write lock now, so that a busy folder is reported before any change.
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void FileConnection::beginRead() {
    requireNoTransaction();
    db_.exec(QStringLiteral("BEGIN DEFERRED"));
    try {
        // The first read takes the shared lock that fixes the snapshot.
        db_.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    } catch (...) {
        db_.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void FileConnection::commit() {
    if (!inTransaction())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("フォルダ「%1」のトランザクションは開始されていません。")
                              .arg(QDir::toNativeSeparators(folder_)));
    db_.exec(QStringLiteral("COMMIT"));
}

void FileConnection::rollback() {
    if (!inTransaction())
        return;
    db_.exec(QStringLiteral("ROLLBACK"));
    bumpEpoch();
}

} // namespace marubo::store
