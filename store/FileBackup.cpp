#include "FileBackup.h"

#include "EngineError.h"
#include "SqlLexer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>

namespace marubo::store {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The table's name as the file spells it, and its CREATE statement.
std::pair<QString, QString> tableDefinition(SqliteDb& db, const QString& schema,
                                            const QString& table) {
    SqliteStatement find(
        db, QStringLiteral("SELECT name, sql FROM %1.sqlite_schema WHERE type = 'table' "
                           "AND name = ? COLLATE NOCASE")
                .arg(schema));
    find.bind(1, table);
    if (!find.step())
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("テーブル「%1」がデータ「%2」にありません。")
                              .arg(table, native(db.file())));
    return {find.column(0).toString(), find.column(1).toString()};
}

// A copy is written into a new file: it needs no journal (a copy cut short
// is removed with its record), and one sync of the file when it is complete,
// and of its folder for the new name, instead of a journal's syncs.
void writeWithoutJournal(SqliteDb& target) {
    target.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
}

void syncFolderOf(const QString& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return; // nothing to sync here: the file system keeps names its own way
    ::fsync(descriptor);
    ::close(descriptor);
}

void attach(SqliteDb& db, const QString& file, const QString& schema) {
    SqliteStatement statement(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema));
    statement.bind(1, file);
    statement.step();
}

} // namespace

namespace {

// `user` is the user's file of the two: a lock is reported as its being in use.
void copyPages(SqliteDb& source, SqliteDb& target, SqliteDb& user, int busyTimeoutMs) {
    const QString context = QStringLiteral("データ「%1」を「%2」へ写せません。")
                                .arg(native(source.file()), native(target.file()));
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        target.fail(sqlite3_extended_errcode(target.handle()), context);
    // The busy handler is not consulted for every lock the backup needs: wait here.
    int rc = SQLITE_OK;
    for (int waited = 0;; waited += 50) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= busyTimeoutMs)
            break;
        QThread::msleep(50);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        user.fail(rc, context);
    if (rc != SQLITE_DONE)
        target.fail(rc, context);
}

} // namespace

void backupFile(const QString& from, const QString& to, int busyTimeoutMs) {
    SqliteDb source(from, false, busyTimeoutMs);
    QFile::remove(to);
    {
        SqliteDb target(to, true, busyTimeoutMs);
        writeWithoutJournal(target);
        copyPages(source, target, source, busyTimeoutMs);
    }
    syncFolderOf(to);
}

void restoreFile(const QString& snapshot, const QString& file, int busyTimeoutMs) {
    SqliteDb source(snapshot, false, busyTimeoutMs);
    SqliteDb target(file, false, busyTimeoutMs);
    copyPages(source, target, target, busyTimeoutMs);
}

void copyTable(const QString& from, const QString& table, const QString& to, int busyTimeoutMs) {
    const bool fresh = !QFileInfo::exists(to);
    SqliteDb target(to, true, busyTimeoutMs);
    if (fresh)
        writeWithoutJournal(target);
    attach(target, from, QStringLiteral("source"));
    const auto [name, create] = tableDefinition(target, QStringLiteral("source"), table);
    target.exec(QStringLiteral("BEGIN"));
    try {
        target.exec(create);
        target.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM source.%1")
                        .arg(quoteIdentifier(name)));
        target.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        target.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    if (fresh)
        syncFolderOf(to);
}

TableRestore::TableRestore(const QString& file, const QString& table, const QString& snapshot,
                           int busyTimeoutMs)
    : db_(std::make_unique<SqliteDb>(file, false, busyTimeoutMs)) {
    attach(*db_, snapshot, QStringLiteral("snapshot"));
    const QString name = tableDefinition(*db_, QStringLiteral("main"), table).first;
    const QString saved = tableDefinition(*db_, QStringLiteral("snapshot"), table).first;
    // Hold the file from here on, so that a file in use is found before
    // anything is written anywhere.
    db_->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        db_->exec(QStringLiteral("DELETE FROM main.%1").arg(quoteIdentifier(name)));
        db_->exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM snapshot.%2")
                      .arg(quoteIdentifier(name), quoteIdentifier(saved)));
    } catch (...) {
        db_->exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void TableRestore::commit() {
    db_->exec(QStringLiteral("COMMIT"));
    committed_ = true;
}

TableRestore::~TableRestore() {
    if (!committed_) {
        try {
            db_->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

} // namespace marubo::store
