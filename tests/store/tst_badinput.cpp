/*
 * Checks how the store layer reports bad input: files that are not SQLite databases, missing
 * folders and tables, read-only files and folders, a journal left by an interrupted write, and a
 * file locked by another SQLite connection. Each failure has to surface as an EngineError whose
 * kind and message name the problem, often with the folder or table. Each test then checks that
 * the stored data is still there. TableFixture supplies a folder whose table T holds six rows, and
 * rowCount and appendRow each open T through a Table of their own.
 */
#include "TableFixture.h"

#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

using namespace marubo::store;
using marubo::test::ReadOnlyGuard;
using marubo::test::TableFixture;

// Bad input gives an exception with a clear message, and nothing already stored is lost.
class TestBadInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notADataFile_data();
    void notADataFile();
    void missingFolderTableOrField();
    void readOnly_data();
    void readOnly();
    void unfinishedWriteInReadOnlyFolder_data();
    void unfinishedWriteInReadOnlyFolder();
    void lockedByAnotherProgram();
    void writeWhileAnotherProgramReads();
};

namespace {

// Opens T in a fresh Session, so the count is read from the file as committed, apart from any
// table the test still holds open.
qsizetype rowCount(const QString& folder) {
    Session session;
    Table table(session, folder, QStringLiteral("T"));
    table.open();
    return table.recordCount();
}

// Takes the caller's Session, so the busy timeout set on it governs this write.
void appendRow(Session& session, const QString& folder, qint64 code) {
    Table table(session, folder, QStringLiteral("T"));
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("code")).setAsInteger(code);
    table.post();
}

} // namespace

void TestBadInput::notADataFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("これはデータではありません\r\n");
    QTest::newRow("zeros") << QByteArray(4096, '\0');
    // A valid SQLite magic string followed by nonsense; the explicit length keeps the embedded NUL
    // and everything after it.
    QTest::newRow("damaged header")
        << QByteArray("SQLite format 3\0garbage garbage garbage garbage", 48);
}

void TestBadInput::notADataFile() {
    QFETCH(QByteArray, content);
    marubo::test::TestFolder folder;
    const QString dir = folder.sub(QStringLiteral("A"));
    QFile file(tablesFilePath(dir));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    Session session;
    Table table(session, dir, QStringLiteral("Head"));
    try {
        table.open();
        // A file of zeros is an empty database to SQLite; it then has no such table.
        QFAIL("opened");
    } catch (const EngineError& error) {
        // Either kind passes: damaged content is Corrupt, while a file SQLite takes as empty has
        // no Head table and gives NotFound.
        QVERIFY2(error.kind() == EngineError::Kind::Corrupt ||
                     error.kind() == EngineError::Kind::NotFound,
                 qPrintable(error.message()));
        // The message has to name the folder, in native separators.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(dir)),
                 qPrintable(error.message()));
    }
    QVERIFY(!table.isActive());
    // The failed open has to leave the file byte for byte as it was written.
    QFile check(tablesFilePath(dir));
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), content);
}

void TestBadInput::missingFolderTableOrField() {
    TableFixture fx;
    // This folder never exists, so the open has to fail with NotFound and a message naming the
    // folder.
    const QString missing = fx.folder.path() + QStringLiteral("/nowhere");
    Table inMissingFolder(fx.session, missing, QStringLiteral("T"));
    try {
        inMissingFolder.open();
        QFAIL("opened");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::NotFound);
        QVERIFY(error.message().contains(QStringLiteral("フォルダ")));
        QVERIFY(error.message().contains(QDir::toNativeSeparators(missing)));
    }
    // The failed open must not create the folder.
    QVERIFY(!QFileInfo::exists(missing));

    const QString empty = fx.folder.sub(QStringLiteral("empty"));
    Table inEmptyFolder(fx.session, empty, QStringLiteral("Head"));
    // An existing folder without the tables file also fails.
    QVERIFY_THROWS_EXCEPTION(EngineError, inEmptyFolder.open());
    QVERIFY(!QFileInfo::exists(tablesFilePath(empty))); // reading never creates the file

    // The file exists but has no table of this name, and the message has to name it.
    Table missingTable(fx.session, fx.dir, QStringLiteral("anbunwari"));
    try {
        missingTable.open();
        QFAIL("opened");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::NotFound);
        QVERIFY(error.message().contains(QStringLiteral("anbunwari")));
    }
}

void TestBadInput::readOnly_data() {
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void TestBadInput::readOnly() {
    QFETCH(bool, wholeFolder);
    TableFixture fx;
    // Either the tables file alone or the whole folder is made read-only.
    ReadOnlyGuard guard(wholeFolder ? fx.dir : tablesFilePath(fx.dir));
    if (!guard.active())
        QSKIP("this file system cannot make the file read-only");
    Session session;
    session.setBusyTimeout(200);
    try {
        appendRow(session, fx.dir, 30);
        QFAIL("written");
    } catch (const EngineError& error) {
        // Depending on which one is read-only, SQLite refuses the write or refuses to open for
        // writing, so either kind passes; the message must name table T.
        QVERIFY2(error.kind() == EngineError::Kind::ReadOnly ||
                     error.kind() == EngineError::Kind::CannotOpen,
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("書き込")), qPrintable(error.message()));
        QVERIFY(error.message().contains(QStringLiteral("「T」")));
    }
    // Reading still works and nothing was lost.
    QCOMPARE(rowCount(fx.dir), qsizetype(6));
}

void TestBadInput::unfinishedWriteInReadOnlyFolder_data() {
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

// A program that stopped in the middle of a write leaves its journal behind;
// on a read-only folder it cannot be played back, and that is what is said.
void TestBadInput::unfinishedWriteInReadOnlyFolder() {
    QFETCH(bool, wholeFolder);
    TableFixture fx;
    const QString stopped = fx.folder.sub(QStringLiteral("stopped"));
    {
        SqliteDb writer(tablesFilePath(fx.dir), false, 0);
        // Adds 2001 rows, codes 100 to 2100, so that the table spans many pages.
        writer.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 2100) INSERT INTO V SELECT i, 1, 1, 'x' FROM n"));
        // A small cache: the changed pages reach the file before the commit.
        writer.exec(QStringLiteral("PRAGMA cache_size=2"));
        writer.exec(QStringLiteral("BEGIN"));
        // Inside the open transaction every memo is rewritten, so the journal holds the original
        // pages while the file already has some changed ones.
        writer.exec(QStringLiteral("UPDATE V SET memo = printf('%.18c', 'y')"));
        // The files as a crash in the middle of the write would leave them.
        for (const QString& name : {tablesFileName(), tablesFileName() + QStringLiteral("-journal")})
            QVERIFY(QFile::copy(QDir(fx.dir).filePath(name), QDir(stopped).filePath(name)));
        // Rolling back restores fx.dir; only the copies in stopped keep the interrupted state.
        writer.exec(QStringLiteral("ROLLBACK"));
    }
    ReadOnlyGuard guard(wholeFolder ? stopped : tablesFilePath(stopped));
    if (!guard.active())
        QSKIP("this file system cannot make the folder read-only");
    try {
        // SQLite has to play the hot journal back before it reads, and that needs write access;
        // without it the read fails as ReadOnly.
        rowCount(stopped);
        QFAIL("read a file whose unfinished write could not be undone");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::ReadOnly);
        QVERIFY2(error.message().contains(QStringLiteral("途中で終わった書き込み")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("読み取り専用")),
                 qPrintable(error.message()));
    }
}

void TestBadInput::lockedByAnotherProgram() {
    TableFixture fx;
    // In rollback-journal mode BEGIN EXCLUSIVE takes the exclusive lock at once, so no other
    // connection may even read.
    SqliteDb other(tablesFilePath(fx.dir), false, 0);
    other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    Session session;
    // The read waits up to 300 ms for the lock before failing, which the timer below checks.
    session.setBusyTimeout(300);
    Table table(session, fx.dir, QStringLiteral("T"));
    QElapsedTimer timer;
    timer.start();
    try {
        table.open();
        table.recordCount();
        QFAIL("read a locked file");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::Locked);
        QVERIFY(error.message().contains(QStringLiteral("使用中")));
    }
    QVERIFY2(timer.elapsed() >= 250, "gave up without waiting"); // waits for the lock first
    other.exec(QStringLiteral("ROLLBACK"));
    table.close();
    // Once the lock is released, the same Table reopens and sees all six rows.
    table.open();
    QCOMPARE(table.recordCount(), qsizetype(6));
}

void TestBadInput::writeWhileAnotherProgramReads() {
    TableFixture fx;
    SqliteDb other(tablesFilePath(fx.dir), false, 0);
    other.exec(QStringLiteral("BEGIN"));
    SqliteStatement reading(other, QStringLiteral("SELECT * FROM T"));
    QVERIFY(reading.step()); // holds a read lock
    Session session;
    session.setBusyTimeout(200);
    Table table(session, fx.dir, QStringLiteral("T"));
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("code")).setAsInteger(40);
    try {
        table.post();
        // Rollback journal: a writer may add to the file while others read,
        // but it cannot commit until they are done.
        QFAIL("committed under a reader");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::Locked);
    }
    // The failed commit leaves the table in Insert state with the new row still pending.
    QCOMPARE(table.state(), marubo::store::DataSetState::Insert);
    // Resetting the statement and committing end the reader's transaction and release its shared
    // lock.
    reading.reset();
    other.exec(QStringLiteral("COMMIT"));
    table.post(); // the row was kept and goes in now
    // The six fixture rows plus the one with code 40.
    QCOMPARE(rowCount(fx.dir), qsizetype(7));
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
