#include "RunHarness.h"

#include "merge/RestoreRun.h"
#include "merge/RunHistory.h"
#include "store/DataSetFile.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

using namespace marubo;
using namespace marubo::test;

namespace {

struct Ended {
    bool killed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Ended runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return Ended{process.exitStatus() == QProcess::CrashExit, process.exitCode(),
                 QString::fromUtf8(process.readAllStandardOutput()),
                 QString::fromUtf8(process.readAllStandardError())};
}

// The kill points: the first and the last of every run of events of one kind
// on one file (a journal's page writes, a copy's chunks), so that every step
// from one file or kind of change to the next is cut, without repeating the
// same step page by page. `log` has a line "count TAB event TAB path" each.
QList<int> killPoints(const QString& log) {
    QStringList keys;
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts))
        keys << line.section(u'\t', 1);
    QList<int> points;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (i == 0 || i + 1 == keys.size() || keys[i] != keys[i - 1] || keys[i] != keys[i + 1])
            points << int(i + 1);
    return points;
}

// Three departments merged twice, the person changing lines and marks in
// between: putting run 2 back rewrites the A level and the Bumon table of
// every B level. With `grown`, run 2 brings so many lines that putting it
// back leaves the A level's file fewer pages, to be cut off after the commit.
struct Restorable {
    RunHarness h;
    QStringList levels; // the A level, then the B levels
    QList<std::pair<QString, QByteArray>> files;
    QStringList before, after;

    Restorable(bool damaged, bool grown) {
        const QString b1 = bLevel(h.folder, "B1", 2, {line(1, 1, 1, 10), line(2, 1, 0, 30)});
        const QString b2 = bLevel(h.folder, "B2", 3, {line(1, 1, 2, 20)});
        const QString b3 = bLevel(h.folder, "B3", 2, {line(4, 1, 1, 40)});
        const QString a =
            makeALevel(h.folder, "A", kPassWord, {{"一課", b1}, {"二課", b2}, {"三課", b3}});
        levels = {a, b1, b2, b3};
        h.open(a);
        if (h.merge() != MergeRun::Outcome::Completed)
            return;
        QList<Row> added{line(10, 1, 1, 100)};
        for (int number = 11; grown && number < 400; ++number)
            added << line(number, 1, 2, number); // sub-department 2 stays selected
        putRows(b1, "denpyou1", added);
        for (const QString& b : levels.mid(1))
            TestFolder::sql(b, {QStringLiteral("UPDATE Bumon SET F12 = NULL WHERE code = 1")});
        if (h.merge() != MergeRun::Outcome::Completed)
            return;
        h.dm->Session1.setActive(false); // the test lets go of every file
        if (damaged) {                   // the A level's file no data file any more
            QFile file(store::tablesFilePath(a));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("no data file ").repeated(1000));
        }
        for (const QString& level : levels) {
            QFile file(store::tablesFilePath(level));
            file.open(QIODevice::ReadOnly);
            files << std::pair(file.fileName(), file.readAll());
        }
        before = state();
    }

    QString start() const { return h.state->StartDir; }
    QString workFolder() const { return h.state->workFolder(); }

    // Every row of every file; a file that is no data file by its bytes.
    static QStringList state(const QString& level) {
        QFile file(store::tablesFilePath(level));
        file.open(QIODevice::ReadOnly);
        if (!file.read(16).startsWith("SQLite format 3"))
            return {QString::fromLatin1(
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())};
        file.close();
        return everyRow(level);
    }
    QStringList state() const {
        QStringList rows;
        for (const QString& level : levels)
            rows += state(level);
        return rows;
    }

    // The files as they were before the restore, written back in place so that
    // they stay the files the records name; the records of restores removed.
    void reset() {
        for (const auto& [name, bytes] : files) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            QFile::remove(name + QStringLiteral("-journal"));
        }
        const QDir backup(RunHistory(start()).folder());
        for (const QString& name : backup.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.toInt() > 2)
                QDir(backup.filePath(name)).removeRecursively();
    }

    Ended restore(int killAt) {
        return runProgram(
            QStringLiteral(RESTORE_CHILD_PATH),
            {start(), QStringLiteral("2"), QString::number(killAt), QStringLiteral("--log")});
    }
};

} // namespace

// A restore killed at any step of its file events leaves every file wholly as
// it was or, once the next command has completed it, wholly restored.
class TestRestoreKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void killedAtEachStep_data();
    void killedAtEachStep();
    void changedAfterKill_data();
    void changedAfterKill();
};

void TestRestoreKill::initTestCase() {
    // Kills, not power cuts: what a sync makes durable plays no part here, and
    // on a disk the restores' syncs would take most of the test's time.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
}

void TestRestoreKill::killedAtEachStep_data() {
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("grown");
    QTest::newRow("the A level a data file") << false << false;
    QTest::newRow("the A level no data file, repaired") << true << false;
    QTest::newRow("the A level back to fewer pages") << false << true;
}

void TestRestoreKill::killedAtEachStep() {
    QFETCH(bool, damaged);
    QFETCH(bool, grown);
    Restorable t(damaged, grown);
    QVERIFY(!t.before.isEmpty());
    const Ended whole = t.restore(0);
    QCOMPARE(whole.exitCode, 0);
    const int events = whole.out.trimmed().toInt();
    const QList<int> points = killPoints(whole.err);
    QCOMPARE(points.last(), events);
    // The file cut to its restored size after the commit: killed just before.
    if (grown)
        QVERIFY(
            whole.err.contains(QStringLiteral("truncate\t") + store::tablesFilePath(t.levels[0])));
    t.after = t.state();
    QList<QStringList> restored;
    for (const QString& level : t.levels)
        restored << Restorable::state(level);
    t.reset();
    for (qsizetype i = 0; i < t.levels.size(); ++i) // each file differs, so that a mix would show
        QVERIFY2(Restorable::state(t.levels[i]) != restored[i], qPrintable(t.levels[i]));

    // What the next command may be: each completes the restore first.
    const QString merge = QStringLiteral(MARUBO_MERGE_PATH);
    const QStringList workdir{QStringLiteral("--workdir"), t.start()};
    const QList<std::function<void()>> nextCommands{
        [&] { QCOMPARE(runProgram(merge, workdir + QStringList{"--history"}).exitCode, 0); },
        [&] { // refused while the A level is still no data file
            const int code =
                runProgram(merge, workdir + QStringList{"--dry-run", t.levels.first()}).exitCode;
            QVERIFY(code == 0 || (damaged && code == 1));
        },
        [&] {
            QCOMPARE(runProgram(merge, workdir + QStringList{"--restore", "99"}).exitCode, 1);
        },
        [&] { completeInterruptedWork(t.workFolder(), 3000); }, // the window's start
    };
    int completed = 0;
    for (const int killAt : points) {
        t.reset();
        const Ended killed = t.restore(killAt);
        QVERIFY2(killed.killed,
                 qPrintable(QStringLiteral("event %1: %2").arg(killAt).arg(killed.out)));
        // Half the time in this process (as the window's start does), else
        // one of the commands.
        nextCommands[killAt % 2 == 0 ? (killAt / 2) % 3 : 3]();
        const QStringList now = t.state();
        QVERIFY2(now == t.before || now == t.after,
                 qPrintable(QStringLiteral("event %1").arg(killAt)));
        // The history shows the restore whole or not at all.
        const QList<RunRecord> records = RunHistory(t.start()).records();
        QVERIFY(RunHistory(t.start()).interruptedRestores().isEmpty());
        for (const RunRecord& record : records)
            QVERIFY2(
                record.outcome == RunRecord::completed(),
                qPrintable(QStringLiteral("event %1: %2").arg(killAt).arg(record.outcomeText())));
        QCOMPARE(records.first().number > 2, now == t.after);
        if (now == t.after) {
            QCOMPARE(records.first().outcomeText(), QStringLiteral("2 回目の前に戻す：完了"));
            ++completed;
        }
    }
    QVERIFY(completed > 0 && completed < points.size());
}

void TestRestoreKill::changedAfterKill_data() {
    QTest::addColumn<bool>("afterALevel"); // killed once the A level was written, else before
    QTest::addColumn<int>("changedLevel"); // changed by another program after the kill
    QTest::addColumn<QString>("outcome");  // of the restore's record; empty: none kept
    QTest::addColumn<QString>("note");
    QTest::newRow("a B level changed: the A level put back")
        << true << 2 << QStringLiteral("2 回目の前に戻す：中断（元の状態に戻しました）")
        << QStringLiteral("処理の前の状態に戻しました");
    QTest::newRow("the A level changed before anything was written")
        << false << 0 << QString() << QStringLiteral("何も書き換えていなかった");
    QTest::newRow("the A level changed after it was written: left as it is")
        << true << 0 << QStringLiteral("2 回目の前に戻す：中断")
        << QStringLiteral("続きも取り消しも行いませんでした");
}

// A file changed by another program after a restore was killed: the restore
// cannot go on, so what it wrote is taken back and the change is kept; or, if
// what it wrote was changed too, nothing is touched.
void TestRestoreKill::changedAfterKill() {
    QFETCH(bool, afterALevel);
    QFETCH(int, changedLevel);
    QFETCH(QString, outcome);
    QFETCH(QString, note);
    Restorable t(false, false);
    QVERIFY(!t.before.isEmpty());
    const Ended whole = t.restore(0);
    QCOMPARE(whole.exitCode, 0);
    // Killed just before the first write into the first B level's file (the A
    // level is committed before any B level), or into the A level's file.
    const QString firstWritten = store::tablesFilePath(t.levels[afterALevel ? 1 : 0]);
    int killAt = 0;
    for (const QString& line : whole.err.split(u'\n', Qt::SkipEmptyParts))
        if (killAt == 0 && line.section(u'\t', 2) == firstWritten)
            killAt = line.section(u'\t', 0, 0).toInt();
    QVERIFY(killAt > 0);
    const auto change = [&] {
        if (changedLevel == 0)
            putRows(t.levels[0], "denpyou1", {line(900, 1, 1, 5)});
        else
            TestFolder::sql(t.levels[changedLevel],
                            {QStringLiteral("UPDATE Bumon SET F12 = 7 WHERE code = 1")});
    };
    t.reset();
    change();
    const QStringList expected = t.state();
    QVERIFY(expected != t.before);
    t.reset();
    QVERIFY(t.restore(killAt).killed);
    change();
    const QStringList untouched = t.state();
    const QStringList notes = completeInterruptedWork(t.workFolder(), 3000);
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().contains(note), qPrintable(notes.first()));
    QVERIFY(t.state() == (outcome.endsWith(RunRecord::stopped()) ? untouched : expected));
    const RunHistory history(t.start());
    QVERIFY(history.interruptedRestores().isEmpty());
    const RunRecord last = history.records().first();
    QCOMPARE(last.number > 2 ? last.outcomeText() : QString(), outcome);
}

QTEST_GUILESS_MAIN(TestRestoreKill)
#include "tst_restorekill.moc"
