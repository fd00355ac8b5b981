#pragma once

#include "util/LockFile.h"

#include <QString>
#include <memory>
#include <vector>

namespace marubo {

// Only one run or restore at a time may use a work folder, and only one at a
// time may write an A level. Two runs in one start-up directory would rebuild
// the same work tables under each other; two runs on one A level, from two
// start-up directories or two PCs, would mix their writes. The first lock is
// a file beside the work folder ("WKData.lock"), the second a file in the A
// level's folder ("marubo.lock") that every start-up directory sees; both are
// held for the whole run and removed after it. A lock whose holder has gone is
// taken over.
class RunLock {
public:
    // The lock of the start-up directory whose work folder is `workFolder`.
    explicit RunLock(const QString& workFolder);
    // The lock of the A level in `aFolder`.
    static std::unique_ptr<RunLock> onALevel(const QString& aFolder);

    // Takes the lock at once or not at all: an empty text when it is held now,
    // else the message that says why not (for a busy lock: who holds it, on
    // which PC, since when). `startFolder` and `action` are written into the
    // lock for such a message of another program.
    QString acquire(const QString& startFolder = {}, const QString& action = runAction());
    QString fileName() const { return file_.fileName(); }

    static QString busyText();
    static QString runAction() { return QStringLiteral("集計"); }
    static QString restoreAction() { return QStringLiteral("元に戻す処理"); }
    static QString lockFileName() { return QStringLiteral("marubo.lock"); }

private:
    struct ALevel {};
    RunLock(ALevel, const QString& aFolder);

    LockFile file_;
    bool aLevel_ = false;
};

// The locks one run or restore holds: its start-up directory's, then those of
// the A levels it writes (a restore that first completes an interrupted one
// may write another A level too).
class RunLocks {
public:
    RunLocks(const QString& workFolder, QString action);
    // Both give an empty text when the lock is held (now or already).
    QString acquireStartFolder();
    QString acquireALevel(const QString& aFolder);
    QString startFolder() const { return startFolder_; }

private:
    QString workFolder_;
    QString startFolder_;
    QString action_;
    std::unique_ptr<RunLock> start_;
    std::vector<std::pair<QString, std::unique_ptr<RunLock>>> aLevels_;
};

} // namespace marubo
