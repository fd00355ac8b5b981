#include "RunHarness.h"

#include "merge/RunLock.h"
#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace marubo;
using namespace marubo::test;

namespace {

// Two departments merged once; then department 1's B level gains a line, so
// that a later run shows whether department 1 was merged anew, and department
// 2's rows in the A level are kept to compare with.
struct TwoDepartments {
    RunHarness h;
    QString b1, b2, a;
    QStringList before; // department 2's rows after the first run
    QStringList wholeA; // every row of the A level after the first run

    TwoDepartments() {
        b1 = bLevel(h.folder, "B1", 2, {line(1, 1, 1, 10)});
        b2 = bLevel(h.folder, "B2", 2, {line(1, 1, 1, 20), line(2, 1, 0, 30)});
        putRows(
            b2, "Mkamoku",
            {{{"B_ID", 0}, {"code", "1110"}}, {{"B_ID", 1}, {"code", "1110"}, {"当初予算", 4}}});
        a = makeALevel(h.folder, "A", kPassWord, {{"一課", b1}, {"二課", b2}});
        h.open(a);
        if (h.merge() != MergeRun::Outcome::Completed)
            qFatal("the first run did not complete");
        before = everything(a, 2);
        wholeA = everything(a);
        putRows(b1, "denpyou1", {line(5, 1, 1, 55)});
    }

    bool departmentOneMergedAnew() const {
        return everything(a, 1).contains(QStringLiteral("10002|1|1|55|55|2017/04/01"));
    }
    // The A level's own department list.
    QStringList aList() const {
        return rowsOf(a, "BUMON", {"code", "Path", "F1", "F11", "F12", "S1"}, "code");
    }
    void reopenList() {
        h.state->Bumon.close();
        h.state->Bumon.open();
    }
};

QString messagesText(const RunHarness& h) {
    return h.messages.join(QLatin1Char('\n'));
}

} // namespace

// Inputs that used to end in a completion message with wrong books now stop
// the run with a message, writing nothing for the department concerned.
class TestMergeGuards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondRunIsRefused();
    void lockOfAFinishedProcessIsTakenOver();
    void bLevelIsReadAsOneSnapshot();
    void bLevelHeldByAWriter();
    void departmentNumbering_data();
    void departmentNumbering();
    void foldersCountedTwice_data();
    void foldersCountedTwice();
    void tooManyVoucherNumbers();
    void numbersOutOfRange_data();
    void numbersOutOfRange();
    void valuesNoIntegerHolds_data();
    void valuesNoIntegerHolds();
    void headWithoutRow_data();
    void headWithoutRow();
    void linesNotCarriedAreCounted();
};

void TestMergeGuards::secondRunIsRefused() {
    TwoDepartments t;
    RunLock other(t.h.state->workFolder());
    QVERIFY(other.acquire().isEmpty()); // another run holds the work folder
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    QCOMPARE(t.h.messages.size(), 1);
    // The message says who holds the lock, where and since when.
    const QStringList said = t.h.messages.first().split(u'\n');
    QCOMPARE(said.first(),
             QStringLiteral("別の集計処理が実行中です。終わってからやり直してください。"));
    QVERIFY2(
        said.last().contains(QStringLiteral("PC「%1」").arg(QSysInfo::machineHostName())) &&
            said.last().contains(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))) &&
            said.last().contains(QDir::toNativeSeparators(t.h.state->StartDir)),
        qPrintable(said.last()));
    QCOMPARE(t.h.dialogs, 0);
    QCOMPARE(everything(t.a), t.wholeA);
}

void TestMergeGuards::lockOfAFinishedProcessIsTakenOver() {
    TwoDepartments t;
    const QString workFolder = t.h.state->workFolder();
    // A run that ended without removing its lock (a crash, a power cut).
    const pid_t child = fork();
    if (child == 0) {
        RunLock lock(workFolder);
        _exit(lock.acquire().isEmpty() ? 0 : 1); // no destructor: the file stays
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(RunLock(workFolder).fileName()));
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    QVERIFY(t.departmentOneMergedAnew());
}

void TestMergeGuards::bLevelIsReadAsOneSnapshot() {
    TwoDepartments t;
    // Another program writes department 2's B level while its vouchers are
    // being collected: a line for sub-department 1 and an amount of its accounts.
    bool tried = false, heldOff = false;
    t.h.betweenSubDepartments = [&] {
        if (tried || QDir::cleanPath(t.h.dm->Database2.directory()) != QDir::cleanPath(t.b2))
            return;
        tried = true;
        store::SqliteDb other(store::tablesFilePath(t.b2), false, 0);
        try {
            other.exec(QStringLiteral("BEGIN"));
            other.exec(QStringLiteral("INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lkingaku, "
                                      "Rkingaku, FlgT) VALUES (8, 1, '2017-04-01', 7, 7, 1)"));
            other.exec(QStringLiteral("UPDATE Mkamoku SET 当初予算 = 当初予算 + 1000 "
                                      "WHERE B_ID = 1"));
            other.exec(QStringLiteral("COMMIT"));
        } catch (const store::EngineError&) {
            heldOff = true;
        }
    };
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    QVERIFY(tried);
    QVERIFY2(heldOff, "another program changed the B level in the middle of its merge");
    // The totals and the vouchers come from one state of the B level.
    QCOMPARE(everything(t.a, 2), t.before);
}

void TestMergeGuards::bLevelHeldByAWriter() {
    TwoDepartments t;
    t.h.dm->Database2.close();
    t.h.dm->Session1.setBusyTimeout(100);
    std::unique_ptr<store::SqliteDb> other;
    t.h.afterSelection = [&] {
        if (QDir::cleanPath(t.h.dm->Database2.directory()) != QDir::cleanPath(t.b2))
            return;
        other = std::make_unique<store::SqliteDb>(store::tablesFilePath(t.b2), false, 0);
        other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    };
    try {
        t.h.merge();
        QFAIL("merged a B level that another program was writing");
    } catch (const store::EngineError& error) {
        QCOMPARE(error.kind(), store::EngineError::Kind::Locked);
        QVERIFY2(error.message().contains(QStringLiteral("使用中")), qPrintable(error.message()));
    }
    other->exec(QStringLiteral("ROLLBACK"));
    QVERIFY(t.departmentOneMergedAnew());
    QCOMPARE(everything(t.a, 2), t.before);
    QCOMPARE(t.h.run->results().last().outcome, DepartmentResult::Outcome::Stopped);
}

void TestMergeGuards::departmentNumbering_data() {
    QTest::addColumn<QStringList>("edit"); // SQL on the A level
    QTest::addColumn<QString>("named");    // what the message says of the row
    // The list as another program may leave it: without a key on code.
    const QStringList unkeyed{
        "CREATE TABLE list (code INTEGER, Bumonmei VARCHAR(40), Path VARCHAR(200), F1 INTEGER)",
        "INSERT INTO list SELECT code, Bumonmei, Path, F1 FROM BUMON", "DROP TABLE BUMON",
        "ALTER TABLE list RENAME TO BUMON"};
    QTest::newRow("a gap in the codes")
        << QStringList{"UPDATE BUMON SET code = 4 WHERE code = 2"} << "code 4 の行（二課、";
    // The emptied row is no department; the one after it is now first.
    QTest::newRow("a code emptied") << unkeyed + QStringList{"UPDATE BUMON SET code = NULL "
                                                             "WHERE code = 1"}
                                    << "code 2 の行（二課、";
    QTest::newRow("a code given twice")
        << unkeyed + QStringList{"UPDATE BUMON SET code = 1 WHERE code = 2"}
        << "code 1 が 2 行にあります";
}

void TestMergeGuards::departmentNumbering() {
    QFETCH(QStringList, edit);
    QFETCH(QString, named);
    TwoDepartments t;
    t.h.state->Bumon.close();
    TestFolder::sql(t.a, edit);
    t.reopenList();
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    QCOMPARE(t.h.messages.size(), 1); // refused before the confirmation
    QVERIFY2(t.h.messages.first().contains(named), qPrintable(messagesText(t.h)));
    QVERIFY2(t.h.messages.first().contains(QStringLiteral("code 列を 1 から順に振り直して")),
             qPrintable(messagesText(t.h)));
    QCOMPARE(t.h.dialogs, 0);
    QCOMPARE(everything(t.a), t.wholeA);
}

void TestMergeGuards::foldersCountedTwice_data() {
    QTest::addColumn<QString>("folder"); // department 2's folder: a, work or link
    QTest::addColumn<QString>("named");
    QTest::newRow("the A level itself") << "a"
                                        << "A階層のフォルダそのもの";
    QTest::newRow("the work folder") << "work"
                                     << "作業用フォルダ";
    QTest::newRow("department 1's folder through a link") << "link"
                                                          << "部門「一課」（code 1）";
}

void TestMergeGuards::foldersCountedTwice() {
    QFETCH(QString, folder);
    QFETCH(QString, named);
    TwoDepartments t;
    QString path = t.a;
    if (folder == u"work") {
        path = t.h.state->workFolder();
    } else if (folder == u"link") {
        path = QDir(t.h.folder.path()).filePath(QStringLiteral("B1-link"));
        QVERIFY(QFile::link(QDir::cleanPath(t.b1), path));
    }
    t.h.state->Bumon.last();
    t.h.state->setCurrentDepartmentPath(path);
    const QStringList listWithPath = t.aList();
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    QVERIFY2(t.h.messages.last().contains(named), qPrintable(messagesText(t.h)));
    QVERIFY2(t.h.messages.last().contains(QStringLiteral("部門「二課」（code 2）")),
             qPrintable(messagesText(t.h)));
    QCOMPARE(t.h.dialogs, 1); // department 1's; department 2 was stopped before its selection
    QVERIFY(t.departmentOneMergedAnew());
    QCOMPARE(everything(t.a, 2), t.before);
    QCOMPARE(t.aList(), listWithPath); // the A level's own list got no selection marks
}

void TestMergeGuards::tooManyVoucherNumbers() {
    TwoDepartments t;
    // 10,000 more vouchers: department 2 would need 10,002 numbers of its 9,999.
    TestFolder::sql(t.b2, {"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 10099) INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lkingaku, "
                           "Rkingaku, FlgT) SELECT i, 1, '2017-04-01', 1, 1, 2 FROM n"});
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    QVERIFY2(t.h.messages.last().contains(QStringLiteral("部門 2 の伝票")),
             qPrintable(messagesText(t.h)));
    QVERIFY2(t.h.messages.last().contains(QStringLiteral("10002 件")),
             qPrintable(messagesText(t.h)));
    QVERIFY(t.departmentOneMergedAnew());
    QCOMPARE(everything(t.a, 2), t.before);
    QVERIFY(rowsOf(t.a, "denpyou1", {"SNo"}, "SNo", "SNo >= 30000").isEmpty());
}

void TestMergeGuards::numbersOutOfRange_data() {
    QTest::addColumn<QStringList>("edit"); // SQL on department 2's B level
    QTest::addColumn<QString>("named");    // where the message says the value is
    const QString common = QStringLiteral(
        "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) "
        "VALUES (3, 1, '2017-04-01', '5110', '1120', %1, %1, %2)");
    QTest::newRow("a common line of 1e15")
        << QStringList{common.arg("1e15").arg(0)} << "denpyou1 の伝票番号 3 の 1 行目の Lkingaku";
    QTest::newRow("an amount of infinity")
        << QStringList{common.arg("-1e999").arg(1)} << "denpyou1 の伝票番号 3 の 1 行目の Lkingaku";
    QTest::newRow("an amount stored as text")
        << QStringList{common.arg("'1,000'").arg(1)}
        << "denpyou1 の伝票番号 3 の 1 行目の Lkingaku の値「1,000」は、金額として読めません";
    QTest::newRow("a ratio of 1e300")
        << QStringList{"INSERT INTO anbunwari (kamoku_CD, 比率1) VALUES ('5110', 1e300)"}
        << "anbunwari（科目 5110）の 比率1";
    QTest::newRow("a ratio of infinity")
        << QStringList{"INSERT INTO anbunwari (kamoku_CD, 比率2) VALUES ('5110', -1e999)"}
        << "anbunwari（科目 5110）の 比率2";
    QTest::newRow("a share beyond an amount")
        << QStringList{"INSERT INTO anbunwari (kamoku_CD, 比率1) VALUES ('5110', 2000000000)",
                       common.arg("9e14").arg(0)}
        << "denpyou1 の伝票番号 3 の 1 行目の Lkingaku";
    QTest::newRow("a control sum beyond an amount")
        << QStringList{common.arg("9e14").arg(0)} << "denpyou1 の伝票番号 3 の 1 行目の Lkingaku";
    QTest::newRow("a sub-department code beyond FlgT")
        << QStringList{"INSERT INTO Bumon (code, Bumonmei, F1, F4, F12) "
                       "VALUES (2000000000, '大きな課', 1, 1, 1)"}
        << "Bumon（部門名「大きな課」） の部門コード 2000000000";
    QTest::newRow("an account amount of 1e300")
        << QStringList{"UPDATE Mkamoku SET 予算 = 1e300 WHERE B_ID = 1"}
        << "Mkamoku（B_ID 1、code 1110）の 予算";
    // Two sub-departments' lines of one voucher line, each an amount, folded
    // into one A-level line beyond the range.
    QTest::newRow("a fold beyond an amount")
        << QStringList{common.arg("500000000000000").arg(1), common.arg("500000000000000").arg(2)}
        << "部門 2 の伝票（元の伝票番号 3 の 1 行目）の Lkingaku で、金額を合計すると";
    const QString tagged =
        QStringLiteral("INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lkingaku, Rkingaku, FlgT) "
                       "VALUES (4, 2, '2017-04-01', 1, 1, %1)");
    QTest::newRow("a FlgT of text")
        << QStringList{tagged.arg("'x'")} << "denpyou1 の伝票番号 4 の 2 行目の FlgT の値「x」";
    QTest::newRow("a fractional FlgT")
        << QStringList{tagged.arg("2.5")} << "denpyou1 の伝票番号 4 の 2 行目の FlgT の値「2.5」";
    QTest::newRow("a FlgT beyond its range")
        << QStringList{tagged.arg("40000")}
        << "denpyou1 の伝票番号 4 の 2 行目の FlgT の値「40000」";
}

void TestMergeGuards::numbersOutOfRange() {
    QFETCH(QStringList, edit);
    QFETCH(QString, named);
    TwoDepartments t;
    TestFolder::sql(t.b2, edit);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    QVERIFY2(t.h.messages.last().contains(named), qPrintable(messagesText(t.h)));
    QVERIFY2(t.h.messages.last().contains(QStringLiteral("併合処理を中断します。")),
             qPrintable(messagesText(t.h)));
    QVERIFY(t.departmentOneMergedAnew());
    QCOMPARE(everything(t.a, 2), t.before);
    QCOMPARE(t.h.run->results().last().reason, t.h.messages.last());
}

void TestMergeGuards::valuesNoIntegerHolds_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // as SQL writes it into the B level
    QTest::addColumn<QString>("shown"); // as the message names it
    QTest::newRow("a voucher number of 1e300") << "SNo"
                                               << "1e300"
                                               << "1e+300";
    QTest::newRow("a line number of 1e19") << "Sub_No"
                                           << "1e19"
                                           << "1e+19";
    QTest::newRow("a flag of -1e300") << "LflgS"
                                      << "-1e300"
                                      << "-1e+300";
}

// A voucher line's integer field holding a floating value beyond 64 bits ends
// the run with an error that names the field and the value as stored;
// nothing is written for the department.
void TestMergeGuards::valuesNoIntegerHolds() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    TwoDepartments t;
    TestFolder::sql(t.b2,
                    {QStringLiteral("UPDATE denpyou1 SET %1 = %2 WHERE SNo = 1 AND Sub_No = 1")
                         .arg(field, value)});
    try {
        t.h.merge();
        QFAIL("the run went on");
    } catch (const store::EngineError& error) {
        QCOMPARE(error.kind(), store::EngineError::Kind::Conversion);
        QVERIFY2(error.message().contains(QStringLiteral("「%1」").arg(field)),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("値 %1 は").arg(shown)),
                 qPrintable(error.message()));
        QCOMPARE(t.h.run->results().last().reason, error.message());
    }
    QVERIFY(t.departmentOneMergedAnew());
    QCOMPARE(everything(t.a, 2), t.before);
}

void TestMergeGuards::headWithoutRow_data() {
    QTest::addColumn<bool>("aLevel");
    QTest::addColumn<QString>("named");
    QTest::newRow("the A level's") << true << "A階層のデータ";
    QTest::newRow("a department's") << false << "部門「二課」（code 2）のデータ";
}

// Without a Head row a data set names no accounting product: that is what is
// said, not that the department belongs to another product.
void TestMergeGuards::headWithoutRow() {
    QFETCH(bool, aLevel);
    QFETCH(QString, named);
    TwoDepartments t;
    TestFolder::sql(aLevel ? t.a : t.b2, {"DELETE FROM Head"});
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Stopped);
    const QString text = messagesText(t.h);
    QVERIFY2(t.h.messages.last().contains(named), qPrintable(text));
    QVERIFY2(t.h.messages.last().contains(QStringLiteral("Head に行がない")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("他の会計ソフト")), qPrintable(text));
    QCOMPARE(everything(t.a, 2), t.before);
    QCOMPARE(t.departmentOneMergedAnew(), !aLevel);
}

void TestMergeGuards::linesNotCarriedAreCounted() {
    RunHarness h;
    const QString b = bLevel(h.folder, "B", 3,
                             {line(1, 1, 1, 10),       // carried
                              line(4, 1, 3, 40),       // sub-department 3 is not selected
                              line(1000001, 1, 1, 50), // a control number
                              line(5, 1, 0, 0),        // a common line of nothing
                              line(6, 1, 0, 60),       // shared out to sub-department 3 alone
                              line(7, 1, 0, 70)});     // common, carried
    TestFolder::sql(b,
                    {"UPDATE Bumon SET F12 = NULL WHERE code = 3",
                     "INSERT INTO denpyou1 (SNo, Sub_No, Lkingaku, FlgT) VALUES (2, 1, 20, NULL)",
                     "INSERT INTO denpyou1 (SNo, Sub_No, Lkingaku, FlgT) VALUES (3, 1, 30, -2)",
                     "INSERT INTO anbunwari (kamoku_CD, 比率1, 比率2, 比率3) "
                     "VALUES ('5110', 0, 0, 1000)"});
    TestFolder::sql(b, {"UPDATE denpyou1 SET Lcode = '9999' WHERE SNo = 7"});
    const QString a = makeALevel(h.folder, "A", kPassWord, {{"一課", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    const DepartmentResult& result = h.run->results().first();
    QCOMPARE(result.outcome, DepartmentResult::Outcome::Merged);
    LinesNotCarried expected;
    expected.numberTooLarge = 1;
    expected.untagged = 1;
    expected.negativeTag = 1;
    expected.notSelected = 1;
    expected.commonWithoutShare = 2;
    QCOMPARE(result.notCarried, expected);
    QCOMPARE(
        result.notCarried.describe(),
        (QStringList{"伝票番号が1000000以上 1 行", "部門（FlgT）が空欄 1 行", "部門コードが負 1 行",
                     "集計対象でない部門の明細 1 行", "配賦額がない共通明細 2 行"}));
    // Every line of the B level is either carried or counted.
    QCOMPARE(result.written.appended + result.written.folded, qint64(1 + 2));
    QCOMPARE(result.written.folded, qint64(1));
    QCOMPARE(aLines(a).size(), 2);
}

QTEST_GUILESS_MAIN(TestMergeGuards)
#include "tst_mergeguards.moc"
