#pragma once

#include "Sqlite.h"

#include <QString>
#include <QStringList>

namespace marubo::store {

// Copies the data file `from` into `to` (created or replaced) with SQLite's
// online backup: the copy is one consistent state of `from`, even while other
// programs read or write it, and `to` is written in one transaction. A file
// held by another program past `busyTimeoutMs` gives EngineError(Locked).
void backupFile(const QString& from, const QString& to, int busyTimeoutMs);

// Makes a new data file, about to receive a copy, write without a journal: a
// copy cut short is removed with whatever it was made for.
void createCopyFile(SqliteDb& target);

// Puts every page of the data file of `source` into the data file of
// `target`, in one transaction of `target`. The constructor takes the target
// exclusively at once (waiting up to `busyTimeoutMs` for its readers and
// writers, else EngineError(Locked) naming the target) and writes nothing;
// run() copies and commits. Without run() nothing changes.
class PageCopy {
public:
    PageCopy(SqliteDb& target, SqliteDb& source, int busyTimeoutMs);
    ~PageCopy();
    PageCopy(const PageCopy&) = delete;
    PageCopy& operator=(const PageCopy&) = delete;

    void run();

private:
    SqliteDb& target_;
    SqliteDb& source_;
    sqlite3_backup* backup_ = nullptr;
    int busyTimeoutMs_;
};

// The columns of `table` in the data file of `db`, in order; empty when the
// file has no such table. `name` receives the table's name as the file spells it.
QStringList tableColumns(SqliteDb& db, const QString& table, QString* name = nullptr);
// Creates `table` in the data file of `db` with the given columns and no
// declared types, so that every value copied into it is kept exactly as it was.
void createPlainTable(SqliteDb& db, const QString& table, const QStringList& columns);
// Copies every row of `fromTable` into `toTable` by column name, on the two
// connections as they stand (inside their callers' transactions). Each
// error names the file it comes from.
void copyRows(SqliteDb& from, const QString& fromTable, SqliteDb& to, const QString& toTable);

} // namespace marubo::store
