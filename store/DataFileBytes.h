#pragma once

#include "Sqlite.h"

#include <QString>

namespace marubo::store {

// The bytes of an open data file as they stand on disk, read through SQLite's
// own handle of the file, so that no second descriptor of it is opened and
// closed in this process (closing one would drop SQLite's locks on it). The
// caller holds a lock that keeps writers out while it reads.
class DataFileBytes {
public:
    explicit DataFileBytes(SqliteDb& db);
    qint64 size() const { return size_; }
    // Reads up to `capacity` bytes from `offset`; the count read.
    qsizetype read(qint64 offset, char* buffer, qsizetype capacity);
    // SQLite's change counter in the file's header, raised by every commit.
    quint32 changeCounter();
    // SQLite's schema cookie: raised by a change of the layout and by every
    // page copy into the file, never by a change of rows.
    quint32 schemaCookie();

private:
    SqliteDb& db_;
    sqlite3_file* file_ = nullptr;
    qint64 size_ = 0;
};

// The identity of the file at `path`: its number on its disk, the disk, and
// the moment it was created (where the file system keeps it), as text. The
// same as long as the file is written in place (as SQLite and a restore do);
// another one when the file is replaced by a copy, even one that got the
// freed number back, or the path names another file. Empty when missing.
QString fileIdentity(const QString& path);
// Whether the file at `path` is the one whose identity was noted as
// `recorded`. Older notes hold the file number alone: only that is compared.
bool isSameFile(const QString& recorded, const QString& path);

} // namespace marubo::store
