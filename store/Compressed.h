#pragma once

#include "Sqlite.h"

#include <QString>

namespace marubo::store {

// The copies of data files a record of a run keeps are stored compressed
// (zstd, with its checksum of the content), so that twenty records of an A
// level take a few times its size, not twenty.

struct StoredCopy {
    QString digest;  // SHA-256 of the stored (compressed) file, in hex
    qint64 size = 0; // bytes of the original
};

// Stores the file of `db` compressed into `to`, byte for byte as it stands on
// disk, read through SQLite's own handle of it: the caller holds a lock on it
// (a read transaction or more) that keeps every writer out meanwhile.
StoredCopy storeDataFile(SqliteDb& db, const QString& to);
// Stores the file `from` compressed into `to`.
StoredCopy storeFile(const QString& from, const QString& to);
// Writes the original of the stored copy `from` into `to`. Throws UserError
// with `broken` when the stored copy is not whole.
void expandStoredFile(const QString& from, const QString& to, const QString& broken);

// SHA-256 of a regular file, in hex; empty when it cannot be read.
QString fileDigest(const QString& path);

} // namespace marubo::store
