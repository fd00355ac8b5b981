/*
 * Tests LockFile, whose tryLock answers Locked or Busy and, when Busy, offers holder() telling who
 * has the lock. OtherProcess forks a child that takes the lock and keeps it until its destructor
 * tells it to end, so a lock really held by another process can be checked. The tests show that
 * leftovers nobody holds are taken over, that two LockFile objects in one process shut each other
 * out, and that unlock removes its own file but not one made later by another.
 */
#include "util/LockFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using marubo::LockFile;
using marubo::LockHolder;

namespace {

// Parent and child both describe themselves with this, so the host and program read back from the
// child's lock match the parent's own.
LockHolder me() {
    return LockFile::thisProcess(QStringLiteral("/start"), QStringLiteral("集計"));
}

// A process that takes the lock and keeps it until it is told to end.
struct OtherProcess {
    pid_t pid = -1;
    int tell = -1;

    explicit OtherProcess(const QString& file) {
        // ready carries one byte from the child saying whether it got the lock; end carries the
        // byte that lets it exit.
        int ready[2], end[2];
        if (pipe(ready) != 0 || pipe(end) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            LockFile lock(file);
            const bool held = lock.tryLock(me()) == LockFile::Result::Locked;
            char c = held ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(end[0], &c, 1);
            // _exit skips the atexit handlers and stdio flushing the child shares with the test
            // process.
            _exit(0);
        }
        // Blocking on ready means the lock is already held, or refused, when the constructor
        // returns; pid is set to -1 when it was refused.
        char c = 0;
        (void)!read(ready[0], &c, 1);
        tell = end[1];
        if (c != 'y')
            pid = -1;
    }
    // The byte wakes the child's read, and waitpid waits for the child to end and reaps it.
    ~OtherProcess() {
        if (pid > 0) {
            (void)!write(tell, "x", 1);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

// A lock file keeps out only a process that really holds it.
class TestLockFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leftBehindIsTakenOver_data();
    void leftBehindIsTakenOver();
    void heldLockSaysWhoHoldsIt();
    void twoLocksInOneProcess();
    void releaseLeavesAnotherFileAlone();
};

void TestLockFile::leftBehindIsTakenOver_data() {
    QTest::addColumn<QString>("left");
    QTest::newRow("a file of a process that has gone") << "gone";
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("a file that cannot be read as a lock") << "garbage";
    QTest::newRow("a link") << "link";
    QTest::newRow("a folder") << "folder";
}

void TestLockFile::leftBehindIsTakenOver() {
    QFETCH(QString, left);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("WKData.lock"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QFile(elsewhere).open(QIODevice::WriteOnly);
    if (left == u"gone") {
        const pid_t child = fork();
        if (child == 0) {
            LockFile lock(file);
            // The child exits without calling unlock, leaving the file of a process that has gone.
            _exit(lock.tryLock(me()) == LockFile::Result::Locked ? 0 : 1); // no unlock
        }
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(file));
    } else if (left == u"link") {
        QVERIFY(QFile::link(elsewhere, file));
    } else if (left == u"folder") {
        QVERIFY(QDir().mkpath(file));
    } else {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (left == u"garbage")
            out.write("\x01\x02 not a lock");
    }
    LockFile lock(file);
    QCOMPARE(lock.tryLock(me()), LockFile::Result::Locked);
    // Taking over replaces whatever was there with a regular file.
    QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    QVERIFY(QFile::exists(elsewhere)); // a link is removed, not what it points at
    lock.unlock();
    QVERIFY(!QFileInfo::exists(file));
}

void TestLockFile::heldLockSaysWhoHoldsIt() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("marubo.lock"));
    OtherProcess other(file);
    QVERIFY(other.pid > 0);
    LockFile lock(file);
    QCOMPARE(lock.tryLock(me()), LockFile::Result::Busy);
    QVERIFY(lock.holder().has_value());
    // holder() reads what the child wrote: its pid, this host and program, the "/start" folder,
    // and a time within the last minute.
    QCOMPARE(lock.holder()->pid, qint64(other.pid));
    QCOMPARE(lock.holder()->host, me().host);
    QCOMPARE(lock.holder()->program, me().program);
    QCOMPARE(lock.holder()->startFolder, QStringLiteral("/start"));
    QVERIFY(qAbs(lock.holder()->since.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(QFile::exists(file)); // the holder's file stays
}

void TestLockFile::twoLocksInOneProcess() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("WKData.lock"));
    LockFile first(file), second(file);
    QCOMPARE(first.tryLock(me()), LockFile::Result::Locked);
    // Busy even though the same process holds the lock: the lock belongs to the object, not the
    // process.
    QCOMPARE(second.tryLock(me()), LockFile::Result::Busy);
    first.unlock();
    QCOMPARE(second.tryLock(me()), LockFile::Result::Locked);
}

void TestLockFile::releaseLeavesAnotherFileAlone() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("WKData.lock"));
    LockFile lock(file);
    QCOMPARE(lock.tryLock(me()), LockFile::Result::Locked);
    // Someone removes the file and another program makes its own.
    QVERIFY(QFile::remove(file));
    LockFile other(file);
    QCOMPARE(other.tryLock(me()), LockFile::Result::Locked);
    // Unlocking the first object leaves the second one's file in place.
    lock.unlock();
    QVERIFY(QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestLockFile)
#include "tst_lockfile.moc"
