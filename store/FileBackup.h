#pragma once

#include "Sqlite.h"

#include <QString>
#include <memory>

namespace marubo::store {

// Copies the data file `from` into `to` (created or replaced) with SQLite's
// online backup: the copy is one consistent state of `from`, even while other
// programs read or write it, and `to` is written in one transaction. A file
// held by another program past `busyTimeoutMs` gives EngineError(Locked).
void backupFile(const QString& from, const QString& to, int busyTimeoutMs);

// Puts the data file `file` back as the copy `snapshot` holds it, page for page,
// in one transaction: a failure leaves `file` as it was.
void restoreFile(const QString& snapshot, const QString& file, int busyTimeoutMs);

// Copies the table `table` of the data file `from` (its own CREATE statement
// and every row) into the data file `to`, which must not have it yet.
void copyTable(const QString& from, const QString& table, const QString& to, int busyTimeoutMs);

// Puts the rows of `table` in the data file `file` back as the same table holds
// them in `snapshot`: the rows are replaced inside a write transaction that
// stays open, holding the file, until commit(); without it nothing changes.
class TableRestore {
public:
    TableRestore(const QString& file, const QString& table, const QString& snapshot,
                 int busyTimeoutMs);
    ~TableRestore();
    TableRestore(const TableRestore&) = delete;
    TableRestore& operator=(const TableRestore&) = delete;

    void commit();

private:
    std::unique_ptr<SqliteDb> db_;
    bool committed_ = false;
};

} // namespace marubo::store
