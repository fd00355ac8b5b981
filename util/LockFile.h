#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace marubo {

// Who holds a lock file, as the holder writes it into the file.
struct LockHolder {
    QString program;
    QString host;
    qint64 pid = 0;
    QDateTime since;
    QString startFolder; // where the holder was started
    QString action;      // what it is doing
};

// A lock file held by an operating-system lock on the open file. The lock
// goes with the process however it ends, so a file left behind by a process
// that has gone — empty, unreadable or naming a process that no longer runs —
// is simply taken over; only a process that really holds the lock keeps
// others out, on this PC or another one sharing the folder. The file says who
// holds it and is removed when the lock is released.
class LockFile {
public:
    explicit LockFile(QString fileName);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    enum class Result { Locked, Busy, Failed };
    // Takes the lock at once or not at all; `me` is written into the file.
    Result tryLock(const LockHolder& me);
    void unlock();
    bool isLocked() const { return fd_ >= 0; }
    QString fileName() const { return fileName_; }
    // After Busy: who holds the lock, when its file says so.
    const std::optional<LockHolder>& holder() const { return holder_; }
    // After Failed: why (systemErrorText).
    QString errorString() const { return error_; }

    // The holder's description as this process writes it.
    static LockHolder thisProcess(const QString& startFolder, const QString& action);

private:
    QString fileName_;
    int fd_ = -1;
    std::optional<LockHolder> holder_;
    QString error_;
};

} // namespace marubo
