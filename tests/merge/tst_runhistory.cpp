/*
 * Tests of the run history, in which each merge saves what it may change into a numbered record
 * before writing, and restoreRun puts a record's files back while keeping a record of its own.
 * History builds two B levels and an A level that names them, then opens the A level in a
 * RunHarness. Tests merge, change data between merges and release the window's session before
 * restoring. They then compare every row of the three files. Refusal cases each set up one
 * situation and check the user's message, that no file changed and that no record was added.
 */
#include "RunHarness.h"

#include "merge/RestoreRun.h"
#include "merge/RunHistory.h"
#include "merge/RunLock.h"
#include "store/DataFileBytes.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QtTest>
#include <optional>

using namespace marubo;
using namespace marubo::test;

namespace {

// Two departments; the A level and both B levels as files to compare.
struct History {
    // `h` must be built first: the constructor creates every file inside its folder and opens the
    // A level through it.
    RunHarness h;
    QString b1, b2, a;

    // B1 starts with two lines and B2 with one; the A level lists them as departments 一課 and 二課,
    // so one merge reads both.
    History() {
        b1 = bLevel(h.folder, "B1", 2, {line(1, 1, 1, 10), line(2, 1, 0, 30)});
        b2 = bLevel(h.folder, "B2", 3, {line(1, 1, 2, 20)});
        a = makeALevel(h.folder, "A", kPassWord, {{"一課", b1}, {"二課", b2}});
        h.open(a);
    }
    RunHistory history() const { return RunHistory(h.state->StartDir); }
    // Rows of A, then B1, then B2, joined in that order; equal lists are how the tests decide that
    // nothing was written.
    QStringList files() const { return everyRow(a) + everyRow(b1) + everyRow(b2); }
    // New lines, and sub-department marks changed by the person.
    void changeTheData(int round) {
        putRows(b1, "denpyou1", {line(10 + round, 1, 1, 100 + round)});
        TestFolder::sql(
            b2, {QStringLiteral("UPDATE Bumon SET F12 = NULL WHERE code = %1").arg(1 + round % 3)});
    }
    // Returns an empty string when the restore succeeds, else the UserError's text. `freeBytes` is
    // set on this copy of the history before the call so that a test can report how much space the
    // disk has.
    QString restore(int number, const std::function<qint64()>& freeBytes = {}) {
        try {
            RunHistory records = history();
            records.freeBytes = freeBytes;
            restoreRun(records, number, h.state->workFolder(), 200);
            return {};
        } catch (const UserError& error) {
            return error.message();
        }
    }
    // Rewrites part of record `number`'s description.
    void editManifest(int number, const std::function<void(QJsonObject&)>& edit) const {
        QFile file(
            QDir(history().folder()).filePath(QStringLiteral("%1/manifest.json").arg(number)));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        edit(json);
        // Emptied before writing so that a shorter JSON text leaves no tail of the old one behind
        // it.
        file.resize(0);
        file.write(QJsonDocument(json).toJson());
    }
    // Edits record 2 only. QJsonArray and QJsonObject hold values, so the changed object is put
    // back into the array and the array back into the JSON, or the edit would be lost.
    void editFirstBLevel(const char* key, const QString& value) const {
        editManifest(2, [&](QJsonObject& json) {
            QJsonArray bLevels = json["bLevels"].toArray();
            QJsonObject first = bLevels[0].toObject();
            first[QLatin1String(key)] = value;
            bLevels[0] = first;
            json["bLevels"] = bLevels;
        });
    }
};

// Texts that only SQLite or a statement would put into a message.
bool hasEngineText(const QString& message) {
    // Messages meant for the user must carry none of these words; restoreRefusals checks every
    // refusal against them.
    for (const char* word : {"database", "locked", "INSERT", "SELECT", "constraint", "main."})
        if (message.contains(QLatin1String(word)))
            return true;
    return false;
}

qint64 sizeBelow(const QString& folder) {
    qint64 size = 0;
    // Hidden files count too. Without FollowSymlinks the iterator does not descend through a
    // linked folder, so a link's target tree is not added.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        size += QFileInfo(it.next()).size();
    return size;
}

} // namespace

// What a run may change is saved before it writes, and can be put back.
class TestRunHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restoreGivesBackWhatWasThere();
    void restoreOfARestore();
    void newestRecordsAreKept();
    void runWithoutASavedStateIsRefused_data();
    void runWithoutASavedStateIsRefused();
    void restoreRefusals_data();
    void restoreRefusals();
    void damagedALevelIsRepaired();
    void recordsStayFewAndSmall();
    void interruptedWorkIsTidied();
};

// Two merges with a change between them, then restoring run 2 must give back exactly the rows that
// were there before run 2.
void TestRunHistory::restoreGivesBackWhatWasThere() {
    History t;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.changeTheData(1);
    const QStringList beforeSecond = t.files();
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    QVERIFY(t.files() != beforeSecond); // new lines in the A level, new marks in the B levels

    // Records come newest first, so the first is run 2.
    const QList<RunRecord> runs = t.history().records();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.first().number, 2);
    QCOMPARE(runs.first().outcome, RunRecord::completed());
    QCOMPARE(runs.first().merged, (QStringList{"1 一課", "2 二課"}));
    QCOMPARE(runs.first().aLevel, QDir::cleanPath(t.a));
    QCOMPARE(runs.first().bLevels.size(), 2);
    QVERIFY(runs.first().ended >= runs.first().started);

    t.h.dm->Session1.setActive(false); // the window lets go of its files first
    // Records of older versions note each file by its number alone.
    t.editManifest(2, [](QJsonObject& json) {
        // Keeps only the part of each identity before the first slash; the restore must still
        // accept such a record.
        json["aLevelIdentity"] = json["aLevelIdentity"].toString().section(u'/', 0, 0);
        QJsonArray bLevels = json["bLevels"].toArray();
        for (QJsonValueRef b : bLevels) {
            QJsonObject saved = b.toObject();
            saved["identity"] = saved["identity"].toString().section(u'/', 0, 0);
            b = saved;
        }
        json["bLevels"] = bLevels;
    });
    QCOMPARE(t.restore(2), QString());
    QCOMPARE(t.files(), beforeSecond); // rows and selection marks as they were

    const RunRecord restore = t.history().records().first();
    // The restore takes the next number, 3, and notes which run it put back.
    QCOMPARE(restore.number, 3);
    QCOMPARE(restore.kind, RunRecord::Kind::Restore);
    QCOMPARE(restore.restoredRun, 2);
    QCOMPARE(restore.outcomeText(), QStringLiteral("2 回目の前に戻す：完了"));
}

// A restore is itself recorded with the files as they were before it, so restoring record 3
// returns to the state after run 2.
void TestRunHistory::restoreOfARestore() {
    History t;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.changeTheData(1);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    const QStringList afterSecond = t.files();
    t.h.dm->Session1.setActive(false);
    QCOMPARE(t.restore(2), QString());
    QVERIFY(t.files() != afterSecond);
    QCOMPARE(t.restore(3), QString()); // undoes the restore
    QCOMPARE(t.files(), afterSecond);
}

void TestRunHistory::newestRecordsAreKept() {
    History t;
    // Two runs more than are kept, so pruning must drop the two oldest. The kept numbers run from
    // `runs` down to runs − kKept + 1, and the folder count shows the dropped records' folders are
    // gone too.
    const int runs = RunHistory::kKept + 2;
    for (int i = 0; i < runs; ++i)
        QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    const QList<RunRecord> kept = t.history().records();
    QCOMPARE(kept.size(), RunHistory::kKept);
    QCOMPARE(kept.first().number, runs);
    QCOMPARE(kept.last().number, runs - RunHistory::kKept + 1);
    QCOMPARE(QDir(t.history().folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             RunHistory::kKept);
}

void TestRunHistory::runWithoutASavedStateIsRefused_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("said");
    QTest::newRow("a read-only folder") << true << "";
    QTest::newRow("a disk too small for the record") << false << "ディスクの空きが足りません";
}

// A run that cannot save its record first must stop before writing anything, either because the
// records' folder is read-only or because the disk is too small.
void TestRunHistory::runWithoutASavedStateIsRefused() {
    QFETCH(bool, readOnly);
    QFETCH(QString, said);
    History t;
    const QStringList before = t.files();
    QVERIFY(QDir().mkpath(t.history().folder()));
    std::optional<ReadOnlyGuard> guard;
    QFile aFile(store::tablesFilePath(t.a));
    const qint64 aSize = aFile.size();
    if (readOnly) {
        guard.emplace(t.history().folder());
        if (!guard->active())
            QSKIP("this file system cannot make the folder read-only");
    } else {
        // An A level bigger than any disk, without taking its room (a sparse file).
        const qint64 huge = qint64(15) << 40;
        if (!aFile.resize(huge) || QStorageInfo(t.h.folder.path()).bytesAvailable() >= huge)
            QSKIP("this file system cannot hold a file bigger than its free space");
    }
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    // The real size comes back before the files are compared; `files()` then reads the A level as
    // it was.
    aFile.resize(aSize);
    // With the read-only row `said` is empty, so only the fixed opening of the message is checked.
    QVERIFY2(t.h.messages.last().startsWith(
                 QStringLiteral("集計前の状態を保存できないため、処理を始めません。")) &&
                 t.h.messages.last().contains(said),
             qPrintable(t.h.messages.last()));
    QCOMPARE(t.h.dialogs, 0);
    QCOMPARE(t.files(), before);
    QVERIFY(t.history().records().isEmpty());
}

// Each row is a situation key acted on in restoreRefusals and a piece of the message the refusal
// must contain.
void TestRunHistory::restoreRefusals_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown run") << "unknown"
                                 << "7 回目の実行の記録はありません。";
    QTest::newRow("saved file missing") << "missing"
                                        << "見つからないか壊れているため";
    QTest::newRow("saved file damaged") << "damaged"
                                        << "見つからないか壊れているため";
    QTest::newRow("A level moved") << "moved"
                                   << "移動されたか削除された";
    QTest::newRow("another run") << "locked"
                                 << "別の集計処理が実行中です。";
    QTest::newRow("a B level in use") << "in use"
                                      << "使用中";
    QTest::newRow("a B level read by another program") << "read"
                                                       << "使用中";
    QTest::newRow("the saved A level a link to other data") << "linked copy"
                                                            << "見つからないか壊れているため";
    QTest::newRow("the saved A level replaced by other data") << "replaced copy"
                                                              << "見つからないか壊れているため";
    QTest::newRow("the record names another A level") << "edited A"
                                                      << "記録を取った時のファイルではありません";
    QTest::newRow("the record names another B level") << "edited B"
                                                      << "記録を取った時のファイルではありません";
    QTest::newRow("the record names a file outside its folder")
        << "edited file"
        << "2 回目の実行の記録は、読めないか書き換えられているため";
    QTest::newRow("the record of an older layout") << "edited format"
                                                   << "以前の版で作られた";
    QTest::newRow("the A level replaced by a copy") << "copied A"
                                                    << "記録を取った時のファイルではありません";
    QTest::newRow("the A level replaced by a copy under its old file number")
        << "reused number"
        << "記録を取った時のファイルではありません";
    QTest::newRow("a B level's Bumon of another layout") << "Bumon layout"
                                                         << "項目が、2 回目の記録を取った時と違う";
    QTest::newRow("a disk too small") << "disk"
                                      << "ディスクの空きが足りません";
}

// Two merges leave record 2, and releasing the session lets the restore reach the files unless a
// situation blocks them.
void TestRunHistory::restoreRefusals() {
    QFETCH(QString, situation);
    QFETCH(QString, said);
    History t;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.changeTheData(1);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.h.dm->Session1.setActive(false);
    const RunRecord second = t.history().records().first();
    const QStringList before = t.files();
    // Another client's data set, which no restore may touch.
    const QString other = makeALevel(t.h.folder, "Other", kPassWord, {});
    // Not acquired except in the "locked" case, where it stands for a second run in the same work
    // folder.
    RunLock otherRun(t.h.state->workFolder());
    std::unique_ptr<store::SqliteDb> otherProgram;
    int number = 2;
    if (situation == u"unknown") {
        number = 7;
    } else if (situation == u"missing") {
        QVERIFY(QFile::remove(second.aLevelSnapshot()));
    } else if (situation == u"damaged") {
        // Bytes 100 to 4099 of the last B level's saved copy are overwritten, so the saved file no
        // longer matches.
        QFile file(QDir(second.folder).filePath(second.bLevels.last().file));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(100);
        file.write(QByteArray(4000, 'x'));
    } else if (situation == u"moved") {
        QVERIFY(QDir().rename(t.a, t.h.folder.path() + QStringLiteral("/A-moved")));
    } else if (situation == u"locked") {
        QVERIFY(otherRun.acquire().isEmpty());
    } else if (situation == u"in use" || situation == u"read") {
        // A plain BEGIN followed by the SELECT takes SQLite's shared read lock; BEGIN EXCLUSIVE
        // holds the file against any other reader or writer. Either way B2 counts as in use.
        otherProgram = std::make_unique<store::SqliteDb>(store::tablesFilePath(t.b2), false, 0);
        otherProgram->exec(situation == u"read" ? QStringLiteral("BEGIN")
                                                : QStringLiteral("BEGIN EXCLUSIVE"));
        store::SqliteStatement(*otherProgram, QStringLiteral("SELECT count(*) FROM Bumon")).step();
    } else if (situation == u"linked copy" || situation == u"replaced copy") {
        // The saved A level becomes a link to the other data set, or a copy of run 1's saved A
        // level, the oldest record being last.
        const QString saved = second.aLevelSnapshot();
        QVERIFY(QFile::remove(saved));
        if (situation == u"linked copy")
            QVERIFY(QFile::link(store::tablesFilePath(other), saved));
        else
            QVERIFY(QFile::copy(
                QDir(t.history().records().last().folder).filePath(RunRecord::aLevelFileName()),
                saved));
    } else if (situation == u"edited A") {
        t.editManifest(2, [&](QJsonObject& json) { json["aLevel"] = QDir::cleanPath(other); });
    } else if (situation == u"edited B") {
        t.editFirstBLevel("folder", QDir::cleanPath(other));
    } else if (situation == u"edited file") {
        t.editFirstBLevel("file", store::tablesFilePath(other));
    } else if (situation == u"edited format") {
        t.editManifest(2, [&](QJsonObject& json) { json.remove("format"); });
    } else if (situation == u"copied A") {
        // Same path and same rows, but a new file, so its identity no longer matches the one in
        // the record.
        const QString file = store::tablesFilePath(t.a);
        QVERIFY(QFile::copy(file, file + QStringLiteral(".copy")));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(file + QStringLiteral(".copy"), file));
    } else if (situation == u"reused number") {
        // As a copy put in place of the removed file gets when the disk hands
        // its number out again: only the moment it was made differs.
        t.editManifest(2, [&](QJsonObject& json) {
            // The identity has three slash-separated parts, and only the third is replaced.
            QStringList parts = store::fileIdentity(store::tablesFilePath(t.a)).split(u'/');
            QCOMPARE(parts.size(), 3); // the test's disk keeps the creation time
            parts[2] = QStringLiteral("1.000000001");
            json["aLevelIdentity"] = parts.join(u'/');
        });
    } else if (situation == u"Bumon layout") {
        // An added column gives B2's Bumon a layout other than the one saved in record 2.
        TestFolder::sql(t.b2, {QStringLiteral("ALTER TABLE Bumon ADD COLUMN F99 INTEGER")});
    }
    const QStringList otherBefore = everyRow(other);
    // Files held by another program are compared as they were before it took them.
    const QStringList filesBefore = otherProgram            ? before
                                    : situation == u"moved" ? QStringList()
                                                            : t.files();
    const QString message =
        t.restore(number, situation == u"disk" ? std::function<qint64()>([] { return 1000; })
                                               : std::function<qint64()>());
    QVERIFY2(message.contains(said), qPrintable(message));
    // The message must not show where the records are kept.
    QVERIFY2(!hasEngineText(message) && !message.contains(QStringLiteral("Backup/")),
             qPrintable(message));
    // Ends the other program's transaction so that its lock cannot affect what is read afterwards.
    if (otherProgram)
        otherProgram->exec(QStringLiteral("ROLLBACK"));
    if (situation != u"moved")
        QCOMPARE(t.files(), filesBefore);   // nothing changed
    QCOMPARE(everyRow(other), otherBefore); // least of all another data set
    // Two records, runs 1 and 2, means the refused restore added none. When record 2 names a file
    // outside its folder, only run 1's record is listed.
    QCOMPARE(t.history().records().size(), situation == u"edited file" ? 1 : 2); // no new record
}

// An A level overwritten with garbage, with a stale journal beside it, is repaired by restoring
// run 2.
void TestRunHistory::damagedALevelIsRepaired() {
    History t;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.changeTheData(1);
    const QStringList beforeSecond = t.files();
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.h.dm->Session1.setActive(false);
    // Garbage in place of the A level's file, and a journal beside it.
    const QByteArray garbage = QByteArray("not a data file any more ").repeated(400);
    QFile file(store::tablesFilePath(t.a));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();
    QFile journal(file.fileName() + QStringLiteral("-journal"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("left behind");
    journal.close();

    QCOMPARE(t.restore(2), QString());
    QCOMPARE(t.files(), beforeSecond);
    // The stale journal must be gone, since a journal left beside the restored file could be
    // applied to it later.
    QVERIFY(!journal.exists());
    // The damaged file is kept byte for byte in the restore's own record.
    const RunRecord repair = t.history().records().first();
    QVERIFY(repair.aLevelDamaged);
    QFile kept(QDir(repair.folder).filePath(RunRecord::damagedFileName()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    QFile keptJournal(kept.fileName() + QStringLiteral("-journal"));
    QVERIFY(keptJournal.open(QIODevice::ReadOnly));
    QCOMPARE(keptJournal.readAll(), QByteArray("left behind"));
    // Such a record cannot be put back: it would damage the A level again.
    QVERIFY(t.restore(repair.number).contains(QStringLiteral("壊れていたファイル")));
    QCOMPARE(t.files(), beforeSecond);
}

// Twenty-five runs, some of them stopped, must leave only kKept records within six times the A
// level's size. Links in or beside the records must lose only the link when pruned.
void TestRunHistory::recordsStayFewAndSmall() {
    History t;
    // A folder elsewhere, reached by links from the records' folder.
    const QString elsewhere = t.h.folder.sub(QStringLiteral("elsewhere"));
    TestFolder::sql(elsewhere, {QStringLiteral("CREATE TABLE kept (x)")});
    QVERIFY(QDir().mkpath(t.history().folder()));
    // A link named like a record number, placed in the records' folder itself.
    QVERIFY(QFile::link(elsewhere, QDir(t.history().folder()).filePath(QStringLiteral("1000"))));
    // Every third run stops at the second department (another product's data).
    int stopped = 0;
    for (int run = 1; run <= 25; ++run) {
        // Runs 3, 6, …, 24 stop, eight in all, so a stopped run is still among the newest kept.
        const bool stop = run % 3 == 0 && stopped < 10;
        // A password other than kPassWord in B2 stops the merge at the second department.
        TestFolder::sql(t.b2, {QStringLiteral("UPDATE Head SET PassWord = '%1'")
                                   .arg(stop ? QStringLiteral("other") : kPassWord)});
        QCOMPARE(t.h.merge(), stop ? MergeRun::Outcome::Stopped : MergeRun::Outcome::Completed);
        stopped += stop;
        // The link goes into run 1's record, which is pruned long before run 25.
        if (run == 1) // a link inside a record that will be pruned
            QVERIFY(QFile::link(
                elsewhere,
                QDir(t.history().records().first().folder).filePath(QStringLiteral("link"))));
    }
    const QList<RunRecord> kept = t.history().records();
    QCOMPARE(kept.size(), RunHistory::kKept);
    QCOMPARE(kept.first().number, 25);
    QVERIFY(std::any_of(kept.begin(), kept.end(), [](const RunRecord& record) {
        return record.outcome == RunRecord::stopped();
    }));
    const qint64 aSize = QFileInfo(store::tablesFilePath(t.a)).size();
    // The total of all kept records, hidden files included, must stay within six A levels.
    QVERIFY2(
        sizeBelow(t.history().folder()) <= 6 * aSize,
        qPrintable(QStringLiteral("%1 > 6 × %2").arg(sizeBelow(t.history().folder())).arg(aSize)));
    // Pruning removed links, never what they point at.
    QVERIFY(QFileInfo::exists(store::tablesFilePath(elsewhere)));
    QVERIFY(QFileInfo(QDir(t.history().folder()).filePath(QStringLiteral("1000"))).isSymLink());
}

// Work left by a killed run is finished at the next start, but only when no other run holds the
// lock.
void TestRunHistory::interruptedWorkIsTidied() {
    History t;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    // Run 2 as a killed run leaves it, and a record whose saving was cut short.
    t.editManifest(2, [](QJsonObject& json) { json["outcome"] = RunRecord::running(); });
    const QString cutShort = QDir(t.history().folder()).filePath(QStringLiteral("3"));
    QVERIFY(QDir().mkpath(cutShort));
    // An empty A level file in a folder with no description looks like a record whose saving
    // stopped part way.
    QFile(QDir(cutShort).filePath(RunRecord::aLevelFileName())).open(QIODevice::WriteOnly);
    // Folder 3 is not listed, so the newest record is still run 2.
    QCOMPARE(t.history().records().first().outcome, RunRecord::running());

    // One note for run 2, now marked stopped, and the half-saved folder 3 is removed.
    const QStringList notes = completeInterruptedWork(t.h.state->workFolder(), 200);
    QCOMPARE(notes,
             QStringList{"2 回目の集計は途中で終わっていたため、記録を「中断」としました。"});
    QCOMPARE(t.history().records().first().outcome, RunRecord::stopped());
    QVERIFY(!QFileInfo::exists(cutShort));
    // A run in progress in this start-up directory is not disturbed.
    t.editManifest(2, [](QJsonObject& json) { json["outcome"] = RunRecord::running(); });
    // Holding the lock stands for a run in progress; tidying then does nothing and leaves run 2
    // marked as running.
    RunLock otherRun(t.h.state->workFolder());
    QVERIFY(otherRun.acquire().isEmpty());
    QVERIFY(completeInterruptedWork(t.h.state->workFolder(), 200).isEmpty());
    QCOMPARE(t.history().records().first().outcome, RunRecord::running());
}

QTEST_GUILESS_MAIN(TestRunHistory)
#include "tst_runhistory.moc"
