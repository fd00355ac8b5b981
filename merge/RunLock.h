#pragma once

#include <QLockFile>
#include <QString>

namespace marubo {

// Only one merge run at a time may use a work folder: two runs would rebuild
// the same work tables under each other. The lock is a file beside the work
// folder ("WKData.lock"), held for the whole run; a lock left by a process
// that no longer runs is taken over.
class RunLock {
public:
    explicit RunLock(const QString& workFolder);
    // Takes the lock at once or not at all: an empty text when it is held now,
    // else the message that says why not.
    QString acquire();
    QString fileName() const { return fileName_; }

    static QString busyText();

private:
    QString fileName_;
    QLockFile file_;
};

} // namespace marubo
