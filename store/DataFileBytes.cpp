/*
 * Reads an open SQLite data file's bytes through SQLite's own file handle, including two counters
 * from its header. It also identifies a file on disk by its inode, device and creation time, so
 * that an identity noted earlier can be matched against the file now at a path.
 */
#include "DataFileBytes.h"

#include "util/UserError.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <fcntl.h>
#include <sys/stat.h>

namespace marubo::store {

namespace {

UserError unreadable(const QString& path) {
    return UserError(
        QStringLiteral("データ「%1」を読めません。").arg(QDir::toNativeSeparators(path)));
}

} // namespace

DataFileBytes::DataFileBytes(SqliteDb& db) : db_(db) {
    sqlite3_int64 size = 0;
    // The size is taken once, here. Reads are clamped to it, so bytes the file gains later are
    // never read.
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
        !file_ || !file_->pMethods || file_->pMethods->xFileSize(file_, &size) != SQLITE_OK)
        throw unreadable(db.file());
    size_ = size;
}

qsizetype DataFileBytes::read(qint64 offset, char* buffer, qsizetype capacity) {
    // Example: with a size of 100, offset 90 and capacity 32 read 10 bytes. Offset 120 gives a
    // count of 0 and reads nothing.
    const qsizetype count = qsizetype(qBound<qint64>(0, size_ - offset, capacity));
    if (count > 0 && file_->pMethods->xRead(file_, buffer, int(count), offset) != SQLITE_OK)
        throw unreadable(db_.file());
    return count;
}

quint32 DataFileBytes::changeCounter() {
    char header[4] = {};
    // Bytes 24 to 27 of SQLite's header hold the file change counter, and bytes 40 to 43 (below)
    // the schema cookie, both big-endian. A file too short for them leaves the unread bytes zero.
    read(24, header, 4);
    return qFromBigEndian<quint32>(header);
}

quint32 DataFileBytes::schemaCookie() {
    char header[4] = {};
    read(40, header, 4);
    return qFromBigEndian<quint32>(header);
}

QString fileIdentity(const QString& path) {
    struct statx info {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &info) !=
        0)
        return {};
    // The number first: older records note it alone.
    QStringList parts{QString::number(qulonglong(info.stx_ino)),
                      QStringLiteral("%1.%2").arg(info.stx_dev_major).arg(info.stx_dev_minor)};
    // Without a creation time the identity has two parts, such as "123/8.1", and isSameFile
    // compares only those.
    if (info.stx_mask & STATX_BTIME)
        parts << QStringLiteral("%1.%2")
                     .arg(qlonglong(info.stx_btime.tv_sec))
                     .arg(info.stx_btime.tv_nsec, 9, 10, QChar(u'0'));
    return parts.join(u'/');
}

bool isSameFile(const QString& recorded, const QString& path) {
    const QStringList noted = recorded.split(u'/');
    const QStringList now = fileIdentity(path).split(u'/');
    // Every part the note has must be there and equal; a note without the
    // creation time (a file system without it) is checked on the rest.
    return !recorded.isEmpty() && now.size() >= noted.size() && now.mid(0, noted.size()) == noted;
}

} // namespace marubo::store
