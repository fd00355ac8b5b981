#include "FileConnection.h"

#include "DataSetFile.h"

#include <QDir>
#include <mutex>
#include <optional>

namespace marubo::store {

FileConnection::FileConnection(const QString& folder, bool create, int busyTimeoutMs)
    : folder_(folder), db_(tablesFilePath(folder), create, busyTimeoutMs) {}

quint64* FileConnection::tableVersion(const QString& table) {
    return &versions_[table.toLower()];
}

void FileConnection::bumpTable(const QString& table) {
    ++versions_[table.toLower()];
}

namespace {

// Layouts by the schema text they were read from. The B levels of one
// accounting product have the same tables: each file's tables are read once
// per text, not once per file. Reading a layout depends on nothing but that
// text, so a text read once stays right for every file.
class SharedLayouts {
public:
    std::optional<TableLayout> find(const QString& schemaText) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = layouts_.find(schemaText);
        return found == layouts_.end() ? std::nullopt : std::optional<TableLayout>(found->second);
    }
    void keep(const QString& schemaText, const TableLayout& layout) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (layouts_.size() >= 512) // a bound on what odd folders could pile up
            layouts_.clear();
        layouts_.emplace(schemaText, layout);
    }

private:
    std::mutex mutex_;
    std::map<QString, TableLayout> layouts_;
};

SharedLayouts& sharedLayouts() {
    static SharedLayouts layouts;
    return layouts;
}

} // namespace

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
    // The table's schema text: its own statement and those of its indexes.
    if (!schemaText_.isPrepared())
        schemaText_ = SqliteStatement(
            db_, QStringLiteral("SELECT type, name, sql FROM sqlite_schema "
                                "WHERE tbl_name = ?1 COLLATE NOCASE ORDER BY rowid"));
    schemaText_.reset();
    schemaText_.bind(1, table);
    QString text;
    while (schemaText_.step())
        for (int column = 0; column < 3; ++column)
            text += schemaText_.column(column).toString() + QChar(0);
    schemaText_.reset();
    std::optional<TableLayout> layout = text.isEmpty() ? std::nullopt : sharedLayouts().find(text);
    if (!layout) {
        layout = readTableLayout(db_, table);
        sharedLayouts().keep(text, *layout);
    }
    layouts_.emplace(key, *layout);
    return *layout;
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
