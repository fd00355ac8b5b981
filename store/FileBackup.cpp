/*
 * Copies SQLite data files page by page with the online backup API, and copies the rows of one
 * table between two connections. backupFile and PageCopy both retry lock-blocked backup steps
 * through stepWaiting, because backup steps do not wait in the busy handler. Errors go through the
 * failing connection's fail with a message naming both files. PageCopy splits a backup in two: its
 * constructor locks the target with an empty step, and run() copies and commits.
 */
#include "FileBackup.h"

#include "EngineError.h"
#include "OwnFiles.h"
#include "SqlLexer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace marubo::store {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The backup waits for locks here: its steps do not consult the busy handler.
template <typename Step> int stepWaiting(const Step& step, int busyTimeoutMs) {
    // Retries every 50 ms while the step reports busy or locked, and returns the last code once
    // the time waited reaches the timeout. With busyTimeoutMs 120 the step runs at 0, 50, 100 and
    // 150 ms waited, and the fourth result is returned whatever it is; with 0 it runs once.
    for (int waited = 0;; waited += 50) {
        const int rc = step();
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= busyTimeoutMs)
            return rc;
        QThread::msleep(50);
    }
}

// A copy is written into a new file: it needs no journal (a copy cut short is
// removed with whatever it was made for), and one sync of the file when it is
// complete, and of its folder for the new name, instead of a journal's syncs.
void writeWithoutJournal(SqliteDb& target) {
    target.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
}

QString copyContext(const SqliteDb& source, const SqliteDb& target) {
    return QStringLiteral("データ「%1」を「%2」へ写せません。")
        .arg(native(source.file()), native(target.file()));
}

} // namespace

void backupFile(const QString& from, const QString& to, int busyTimeoutMs) {
    SqliteDb source(from, false, busyTimeoutMs);
    // Any old file is removed first, so the target connection starts on a new, empty file.
    QFile::remove(to);
    {
        // The block destroys the target's SqliteDb before its folder is synced.
        SqliteDb target(to, true, busyTimeoutMs);
        writeWithoutJournal(target);
        sqlite3_backup* backup =
            sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!backup)
            target.fail(sqlite3_extended_errcode(target.handle()), copyContext(source, target));
        // A step of -1 copies all remaining pages in one call. The handle is finished before the
        // result is checked, so it is released on every path.
        const int rc = stepWaiting([&] { return sqlite3_backup_step(backup, -1); }, busyTimeoutMs);
        sqlite3_backup_finish(backup);
        // The target is new and private, so busy or locked is taken to come from the source and is
        // reported through the source connection.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            source.fail(rc, copyContext(source, target)); // the user's file is in use
        if (rc != SQLITE_DONE)
            target.fail(rc, copyContext(source, target));
    }
    // Makes the new file's name durable, since the copy was written without a journal.
    syncFolder(QFileInfo(to).absolutePath());
}

void createCopyFile(SqliteDb& target) {
    writeWithoutJournal(target);
}

PageCopy::PageCopy(SqliteDb& target, SqliteDb& source, int busyTimeoutMs)
    : target_(target), source_(source), busyTimeoutMs_(busyTimeoutMs) {
    backup_ = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup_)
        target.fail(sqlite3_extended_errcode(target.handle()), copyContext(source, target));
    // A step of no pages takes the target's write lock (exclusive) and writes nothing.
    const int rc = stepWaiting([&] { return sqlite3_backup_step(backup_, 0); }, busyTimeoutMs);
    // The handle is finished and cleared before the error, so the destructor does not finish it a
    // second time.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        target.fail(rc, copyContext(source, target));
    }
}

PageCopy::~PageCopy() {
    if (backup_)
        sqlite3_backup_finish(backup_); // unfinished: the target's transaction is rolled back
}

void PageCopy::run() {
    const int rc = stepWaiting([&] { return sqlite3_backup_step(backup_, -1); }, busyTimeoutMs_);
    sqlite3_backup_finish(backup_);
    // Cleared before any error is raised, so the destructor leaves the finished handle alone.
    backup_ = nullptr;
    if (rc != SQLITE_DONE)
        target_.fail(rc, copyContext(source_, target_));
}

QStringList tableColumns(SqliteDb& db, const QString& table, QString* name) {
    SqliteStatement find(db, QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type = "
                                            "'table' AND name = ? COLLATE NOCASE"));
    find.bind(1, table);
    if (!find.step())
        return {};
    const QString spelled = find.column(0).toString();
    if (name)
        *name = spelled;
    SqliteStatement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    info.bind(1, spelled);
    QStringList columns;
    while (info.step())
        columns << info.column(0).toString();
    return columns;
}

void createPlainTable(SqliteDb& db, const QString& table, const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quoteIdentifier(column);
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), quoted.join(u',')));
}

void copyRows(SqliteDb& from, const QString& fromTable, SqliteDb& to, const QString& toTable) {
    const QString reading =
        QStringLiteral("データ「%1」の表「%2」を読めません。").arg(native(from.file()), fromTable);
    const QString writing =
        QStringLiteral("データ「%1」の表「%2」に書き込めません。").arg(native(to.file()), toTable);
    SqliteStatement rows(
        from, QStringLiteral("SELECT * FROM main.%1").arg(quoteIdentifier(fromTable)), reading);
    // The column names come from the source query, so the INSERT fills the target's columns by
    // name whatever their order there.
    QStringList columns, places;
    for (int c = 0; c < rows.columnCount(); ++c) {
        columns << quoteIdentifier(rows.columnName(c));
        places << QStringLiteral("?");
    }
    SqliteStatement insert(
        to,
        QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(toTable), columns.join(u','), places.join(u',')),
        writing);
    while (rows.step()) {
        for (int c = 0; c < rows.columnCount(); ++c)
            if (const int rc = sqlite3_bind_value(insert.handle(), c + 1,
                                                  sqlite3_column_value(rows.handle(), c));
                rc != SQLITE_OK)
                to.fail(rc, writing);
        insert.step();
        insert.reset();
    }
}

} // namespace marubo::store
