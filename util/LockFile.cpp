#include "LockFile.h"

#include "SystemErrorText.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marubo {

namespace {

// A lock of the open file, not of the process, so that two locks taken in
// one process exclude each other as well; the kind the toolkit's lock files
// take, so that earlier versions of this program are kept out too.
bool lockWholeFile(int fd, int type) {
    return flock(fd, type | LOCK_NB) == 0;
}

bool heldElsewhere(int error) {
    return error == EWOULDBLOCK || error == EAGAIN;
}

QByteArray describe(const LockHolder& holder) {
    return QJsonDocument(QJsonObject{{"program", holder.program},
                                     {"host", holder.host},
                                     {"pid", holder.pid},
                                     {"since", holder.since.toString(Qt::ISODate)},
                                     {"startFolder", holder.startFolder},
                                     {"action", holder.action}})
        .toJson(QJsonDocument::Compact);
}

std::optional<LockHolder> readHolder(int fd) {
    char buffer[4096];
    const ssize_t size = pread(fd, buffer, sizeof buffer, 0);
    if (size <= 0)
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray(buffer, int(size))).object();
    if (json.isEmpty())
        return std::nullopt;
    LockHolder holder;
    holder.program = json.value("program").toString();
    holder.host = json.value("host").toString();
    holder.pid = json.value("pid").toInteger();
    holder.since = QDateTime::fromString(json.value("since").toString(), Qt::ISODate);
    holder.startFolder = json.value("startFolder").toString();
    holder.action = json.value("action").toString();
    return holder;
}

bool sameFile(int fd, const QByteArray& path) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && lstat(path.constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

} // namespace

LockFile::LockFile(QString fileName) : fileName_(std::move(fileName)) {}

LockFile::~LockFile() {
    unlock();
}

LockHolder LockFile::thisProcess(const QString& startFolder, const QString& action) {
    return LockHolder{QCoreApplication::applicationName(),
                      QSysInfo::machineHostName(),
                      QCoreApplication::applicationPid(),
                      QDateTime::currentDateTime(),
                      startFolder,
                      action};
}

LockFile::Result LockFile::tryLock(const LockHolder& me) {
    if (fd_ >= 0)
        return Result::Locked;
    holder_.reset();
    const QByteArray path = QFile::encodeName(fileName_);
    // A few rounds: the file may be removed by a holder that lets go of it
    // just as it is opened here, or be something left behind that is removed.
    for (int round = 0; round < 8; ++round) {
        const int fd = open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            struct stat found {};
            const bool exists = lstat(path.constData(), &found) == 0;
            // A link, a folder or a file this user may not write is no lock
            // of a running program unless one is seen to hold it.
            if (exists &&
                (error == ELOOP || error == EISDIR || error == EACCES || error == EPERM)) {
                const int reader = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                if (reader >= 0 && !S_ISDIR(found.st_mode) && !lockWholeFile(reader, LOCK_SH) &&
                    heldElsewhere(errno)) {
                    holder_ = readHolder(reader);
                    close(reader);
                    return Result::Busy;
                }
                if (reader >= 0)
                    close(reader);
                if ((S_ISDIR(found.st_mode) ? rmdir(path.constData()) : unlink(path.constData())) ==
                    0)
                    continue;
            }
            error_ = systemErrorText(error);
            return Result::Failed;
        }
        if (!lockWholeFile(fd, LOCK_EX)) {
            const int error = errno;
            if (heldElsewhere(error)) {
                holder_ = readHolder(fd);
                close(fd);
                return Result::Busy;
            }
            close(fd);
            error_ = systemErrorText(error);
            return Result::Failed;
        }
        if (!sameFile(fd, path)) {
            close(fd); // removed meanwhile by the holder that let go of it
            continue;
        }
        // Whatever the file said before belonged to a process that has gone.
        const QByteArray text = describe(me);
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text.constData(), size_t(text.size()), 0) < 0) {
            // Only the description is lost; the lock itself is held.
        }
        fd_ = fd;
        return Result::Locked;
    }
    error_ = systemErrorText(EAGAIN);
    return Result::Busy;
}

void LockFile::unlock() {
    if (fd_ < 0)
        return;
    // Removed while still held, so that nobody takes a file that is going;
    // a file someone else has put in its place meanwhile stays.
    const QByteArray path = QFile::encodeName(fileName_);
    if (sameFile(fd_, path))
        unlink(path.constData());
    close(fd_);
    fd_ = -1;
}

} // namespace marubo
