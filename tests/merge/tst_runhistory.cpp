#include "RunHarness.h"

#include "merge/RestoreRun.h"
#include "merge/RunHistory.h"
#include "merge/RunLock.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QtTest>

using namespace marubo;
using namespace marubo::test;

namespace {

// Every row of every table of a data file, table by table.
QStringList dump(const QString& file) {
    store::SqliteDb db(file, false, 1000);
    store::SqliteStatement tables(
        db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.step())
        names << tables.column(0).toString();
    QStringList rows;
    for (const QString& name : names) {
        store::SqliteStatement all(db,
                                   QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
        while (all.step()) {
            QStringList values{name};
            for (int c = 0; c < all.columnCount(); ++c)
                values << all.column(c).toString();
            rows << values.join(u'|');
        }
    }
    return rows;
}

// Two departments; the A level and both B levels as files to compare.
struct History {
    RunHarness h;
    QString b1, b2, a;

    History() {
        b1 = bLevel(h.folder, "B1", 2, {line(1, 1, 1, 10), line(2, 1, 0, 30)});
        b2 = bLevel(h.folder, "B2", 3, {line(1, 1, 2, 20)});
        a = makeALevel(h.folder, "A", kPassWord, {{"一課", b1}, {"二課", b2}});
        h.open(a);
    }
    RunHistory history() const { return RunHistory(h.state->StartDir); }
    QStringList files() const {
        return dump(store::tablesFilePath(a)) + dump(store::tablesFilePath(b1)) +
               dump(store::tablesFilePath(b2));
    }
    // New lines, and sub-department marks changed by the person.
    void changeTheData(int round) {
        putRows(b1, "denpyou1", {line(10 + round, 1, 1, 100 + round)});
        TestFolder::sql(
            b2, {QStringLiteral("UPDATE Bumon SET F12 = NULL WHERE code = %1").arg(1 + round % 3)});
    }
    QString restore(int number) {
        try {
            RunHistory records = history();
            restoreRun(records, number, h.state->workFolder(), 200);
            return {};
        } catch (const UserError& error) {
            return error.message();
        }
    }
};

} // namespace

// What a run may change is saved before it writes, and can be put back.
class TestRunHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restoreGivesBackWhatWasThere();
    void restoreOfARestore();
    void newestRecordsAreKept();
    void runWithoutASavedStateIsRefused();
    void restoreRefusals_data();
    void restoreRefusals();
};

void TestRunHistory::restoreGivesBackWhatWasThere() {
    History t;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    t.changeTheData(1);
    const QStringList beforeSecond = t.files();
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    QVERIFY(t.files() != beforeSecond); // new lines in the A level, new marks in the B levels

    const QList<RunRecord> runs = t.history().records();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.first().number, 2);
    QCOMPARE(runs.first().outcome, RunRecord::completed());
    QCOMPARE(runs.first().merged, (QStringList{"1 一課", "2 二課"}));
    QCOMPARE(runs.first().aLevel, QDir::cleanPath(t.a));
    QCOMPARE(runs.first().bLevels.size(), 2);
    QVERIFY(runs.first().ended >= runs.first().started);

    t.h.dm->Session1.setActive(false); // the window lets go of its files first
    QCOMPARE(t.restore(2), QString());
    QCOMPARE(t.files(), beforeSecond); // rows and selection marks as they were

    const RunRecord restore = t.history().records().first();
    QCOMPARE(restore.number, 3);
    QCOMPARE(restore.kind, RunRecord::Kind::Restore);
    QCOMPARE(restore.restoredRun, 2);
    QCOMPARE(restore.outcomeText(), QStringLiteral("2 回目の前に戻す：完了"));
}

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

void TestRunHistory::runWithoutASavedStateIsRefused() {
    History t;
    const QStringList before = t.files();
    QVERIFY(QDir().mkpath(t.history().folder()));
    ReadOnlyGuard guard(t.history().folder());
    if (!guard.active())
        QSKIP("this file system cannot make the folder read-only");
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    QVERIFY2(t.h.messages.last().startsWith(
                 QStringLiteral("集計前の状態を保存できないため、処理を始めません。")),
             qPrintable(t.h.messages.last()));
    QCOMPARE(t.h.dialogs, 0);
    QCOMPARE(t.files(), before);
}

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
}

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
    RunLock otherRun(t.h.state->workFolder());
    std::unique_ptr<store::SqliteDb> otherProgram;
    int number = 2;
    if (situation == u"unknown") {
        number = 7;
    } else if (situation == u"missing") {
        QVERIFY(QFile::remove(second.aLevelSnapshot()));
    } else if (situation == u"damaged") {
        QFile file(QDir(second.folder).filePath(second.bLevels.last().file));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(100);
        file.write(QByteArray(4000, 'x'));
    } else if (situation == u"moved") {
        QVERIFY(QDir().rename(t.a, t.h.folder.path() + QStringLiteral("/A-moved")));
    } else if (situation == u"locked") {
        QVERIFY(otherRun.acquire().isEmpty());
    } else {
        otherProgram = std::make_unique<store::SqliteDb>(store::tablesFilePath(t.b2), false, 0);
        otherProgram->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    const QString message = t.restore(number);
    QVERIFY2(message.contains(said), qPrintable(message));
    if (otherProgram)
        otherProgram->exec(QStringLiteral("ROLLBACK"));
    if (situation != u"moved")
        QCOMPARE(t.files(), before);           // nothing changed
    QCOMPARE(t.history().records().size(), 2); // and no record of a restore that did not happen
}

QTEST_GUILESS_MAIN(TestRunHistory)
#include "tst_runhistory.moc"
