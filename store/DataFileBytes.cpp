#include "DataFileBytes.h"

#include "util/UserError.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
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
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
        !file_ || !file_->pMethods || file_->pMethods->xFileSize(file_, &size) != SQLITE_OK)
        throw unreadable(db.file());
    size_ = size;
}

qsizetype DataFileBytes::read(qint64 offset, char* buffer, qsizetype capacity) {
    const qsizetype count = qsizetype(qBound<qint64>(0, size_ - offset, capacity));
    if (count > 0 && file_->pMethods->xRead(file_, buffer, int(count), offset) != SQLITE_OK)
        throw unreadable(db_.file());
    return count;
}

quint32 DataFileBytes::changeCounter() {
    char header[4] = {};
    read(24, header, 4);
    return qFromBigEndian<quint32>(header);
}

QString fileIdentity(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QString::number(qulonglong(info.st_ino));
}

} // namespace marubo::store
