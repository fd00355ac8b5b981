/*
 * Drives MergeRun end to end through RunHarness. Each test builds B-level folders that hold
 * voucher lines and account rows, and an A level that lists departments with their folders. It
 * then opens the A level and merges. Afterwards it reads back the A level's tables, the work
 * folder, the messages, the progress positions and the dialogs. Folded vouchers are renumbered as
 * department number times 10000 plus a running count, and common lines (FlgT 0) are counted for
 * each sub-department they reach. The later tests cover reruns, skipped, foreign, outdated and
 * failing departments, and an empty or declined run.
 */
#include "RunHarness.h"

#include "merge/ReportSummary.h"
#include "store/EngineError.h"

#include <QtTest>

using namespace marubo;
using namespace marubo::test;

// Each slot builds its own RunHarness, so no state passes between tests; each _data slot feeds
// rows to the slot of the same name.
class TestMergeRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldsLinesOfOneVoucherLine();
    void voucherNumbersNeverCollide_data();
    void voucherNumbersNeverCollide();
    void foldedAmountsAreRounded_data();
    void foldedAmountsAreRounded();
    void foldKeepsTheFirstSubDepartmentsLine_data();
    void foldKeepsTheFirstSubDepartmentsLine();
    void whatNeverReachesTheALevel();
    void accountsAreTaggedAndCleared();
    void twoRunsGiveWhatOneGives();
    void skippedDepartmentsKeepTheirRows();
    void anotherProductStopsTheRun();
    void oldWorkLayoutStopsTheRun();
    void failedDepartmentKeepsItsRows();
    void emptyListAndNoAnswer();
};

void TestMergeRun::foldsLinesOfOneVoucherLine() {
    RunHarness h;
    const QString b =
        bLevel(h.folder, "B", 2,
               {line(5, 1, 0, 100), line(5, 2, 1, 30), line(9, 1, 1, 40, QDate(2017, 4, 2))});
    const QString a =
        test::makeALevel(h.folder, "A", kPassWord, {{"合　計", ""}, {"第二", ""}, {"第三", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(aLines(a), (QStringList{"30001|1|3|200|200|2017/04/01", "30001|2|3|30|30|2017/04/01",
                                     "30002|1|3|40|40|2017/04/02"}));
    QCOMPARE(h.run->total(), 3);
    // The positions recorded come in pairs of done and total: 0 of 3, then 1, 2 and 3 of 3.
    QCOMPARE(h.messages, (QStringList{"?B階層のデータをA階層のデータフォルダに集計します",
                                      "集計処理が完了しました。集計レコード数【3】"}));
    // The gauge starts empty and is full once the last department is done.
    QCOMPARE(h.positions, (QList<qsizetype>{0, 3, 1, 3, 2, 3, 3, 3}));
    // The one dialog (the others have no folder) says whose sub-departments it shows.
    QCOMPARE(h.inTurn.size(), 1);
    // Department 3 is the third entry in the list, and the only one with a folder.
    QCOMPARE(h.inTurn[0].number, 3);
    QCOMPARE(h.inTurn[0].count, 3);
    QCOMPARE(h.inTurn[0].name, QStringLiteral("第三"));
    QCOMPARE(QDir::cleanPath(h.inTurn[0].folder), QDir::cleanPath(b));
    // After a completed run the department list is back on its first record.
    QCOMPARE(h.state->Bumon.recNo(), qsizetype(0));
}

void TestMergeRun::voucherNumbersNeverCollide_data() {
    QTest::addColumn<QList<Row>>("lines");
    QTest::addColumn<QStringList>("expected");
    const QDate first(2017, 4, 1), second(2017, 4, 2);
    // One number for a run of lines with one SNo, as long as no line number
    // comes back in it.
    QTest::newRow("one voucher over two days")
        << QList<Row>{line(5, 1, 1, 10, first), line(5, 2, 1, 20, second)}
        << QStringList{"30001|1|3|10|10|2017/04/01", "30001|2|3|20|20|2017/04/02"};
    // Sub-department 2's voucher 5 of the next day follows sub-department 1's
    // voucher 5: its line 1 takes a new number instead of clashing.
    QTest::newRow("a line number comes back on another day")
        << QList<Row>{line(5, 1, 1, 10, first), line(5, 2, 1, 20, first), line(5, 1, 2, 30, second)}
        << QStringList{"30001|1|3|10|10|2017/04/01", "30001|2|3|20|20|2017/04/01",
                       "30002|1|3|30|30|2017/04/02"};
}

// Each case uses department 3, so numbers start at 30001, and total() must equal the count of
// expected folded lines.
void TestMergeRun::voucherNumbersNeverCollide() {
    QFETCH(QList<Row>, lines);
    QFETCH(QStringList, expected);
    RunHarness h;
    const QString b = bLevel(h.folder, "B", 2, lines);
    const QString a =
        test::makeALevel(h.folder, "A", kPassWord, {{"合　計", ""}, {"第二", ""}, {"第三", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(aLines(a), expected);
    QCOMPARE(h.run->total(), qint64(expected.size()));
}

void TestMergeRun::foldedAmountsAreRounded_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("folded");
    // bLevel has two sub-departments and the line is common, so the rounded amount is counted
    // twice: 1.5 rounds to 2 and folds to 4, 2.5 rounds half to even to 2 and also folds to 4, and
    // 3000000000 folds to 6000000000, past the 32-bit range.
    QTest::newRow("1.5 becomes 2") << 1.5 << "4";
    QTest::newRow("2.5 becomes 2") << 2.5 << "4";
    QTest::newRow("beyond 32 bits") << 3000000000.0 << "6000000000";
}

void TestMergeRun::foldedAmountsAreRounded() {
    QFETCH(double, amount);
    QFETCH(QString, folded);
    RunHarness h;
    const QString b = bLevel(h.folder, "B", 2, {line(5, 1, 0, amount)});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"第一", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    // Department 1 numbers from 10001, and both the debit and credit amounts take the folded
    // value.
    QCOMPARE(test::rowsOf(a, "denpyou1", {"SNo", "Lkingaku", "Rkingaku"}, "SNo"),
             QStringList{"10001|" + folded + "|" + folded});
}

void TestMergeRun::foldKeepsTheFirstSubDepartmentsLine_data() {
    QTest::addColumn<int>("ownLineOf");     // the sub-department with a line of its own
    QTest::addColumn<QList<int>>("ratios"); // of the common line's debit account
    QTest::addColumn<QString>("folded");
    // One voucher line that is a common line shared to one sub-department and
    // a line of the other: the folded line takes the fields of the lower
    // sub-department's line, whichever was collected first.
    QTest::newRow("own line of 1, share of 2")
        << 1 << QList<int>{0, 1000} << "10001|1|1|130|130|一課の明細";
    // Here sub-department 1 holds the share, so the common line's text survives instead of
    // sub-department 2's own text.
    QTest::newRow("share of 1, own line of 2")
        << 2 << QList<int>{1000, 0} << "10001|1|1|130|130|共通の明細";
}

void TestMergeRun::foldKeepsTheFirstSubDepartmentsLine() {
    QFETCH(int, ownLineOf);
    QFETCH(QList<int>, ratios);
    QFETCH(QString, folded);
    // Returns a copy of the row with its tekiyou1 field replaced, leaving every other field as
    // line() made it.
    const auto withText = [](Row row, const QString& text) {
        for (auto& [field, value] : row)
            if (field == u"tekiyou1")
                value = text;
        return row;
    };
    RunHarness h;
    const QString b = bLevel(
        h.folder, "B", 2,
        {withText(line(5, 1, 0, 100), QStringLiteral("共通の明細")),
         withText(line(5, 1, ownLineOf, 30),
                  ownLineOf == 1 ? QStringLiteral("一課の明細") : QStringLiteral("二課の明細"))});
    // A ratio of 0 gives that sub-department nothing. So the common line of 100 and the own line
    // of 30 land in different sub-departments, and both fold into one line of 130.
    test::putRows(b, "anbunwari",
                  {{{"kamoku_CD", "5110"}, {"比率1", ratios[0]}, {"比率2", ratios[1]}}});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"第一", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(test::rowsOf(a, "denpyou1",
                          {"SNo", "Sub_No", "FlgT", "Lkingaku", "Rkingaku", "tekiyou1"}, "SNo"),
             QStringList{folded});
}

void TestMergeRun::whatNeverReachesTheALevel() {
    RunHarness h;
    // A common line leaves a control row tagged 0 in the work folder; voucher
    // numbers from 1000000 on are never carried.
    const QString b = bLevel(h.folder, "B", 1,
                             {line(1, 1, 0, 10), line(1000000, 1, 1, 20), line(999999, 1, 1, 30)});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"第一", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    // The work folder keeps all four rows, sorted by SNo then FlgT, including the control row and
    // voucher 1000000.
    QCOMPARE(test::rowsOf(h.state->workFolder(), "denpyou1", {"SNo", "FlgT"}, "SNo, FlgT"),
             (QStringList{"1|0", "1|1", "999999|1", "1000000|1"}));
    // With one sub-department the common line of 10 is counted once. Voucher 999999 takes 10002,
    // so numbers stay consecutive past the dropped voucher.
    QCOMPARE(aLines(a), (QStringList{"10001|1|1|10|10|2017/04/01", "10002|1|1|30|30|2017/04/01"}));
    QCOMPARE(h.messages.last(), QStringLiteral("集計処理が完了しました。集計レコード数【2】"));
}

void TestMergeRun::accountsAreTaggedAndCleared() {
    RunHarness h;
    const QString b = bLevel(h.folder, "B", 2, {});
    // Each of the three account rows below carries these same amounts.
    Row amounts{{"当初予算", 100}, {"借方", 5}, {"貸方", 6},
                {"残高", 7},       {"比", 0.5}, {"前年実績", 3}};
    auto account = [&amounts](int department, const QString& code) {
        return Row{{"B_ID", department}, {"code", code}, {"SNo", 7}, {"科目名", code}} + amounts;
    };
    // Rows for B_ID 0, 1 and 2: only 1 and 2 are summed, so 当初予算 becomes 100 + 100 = 200 and 前年実績
    // 3 + 3 = 6. The row is tagged with department 2, and the other amounts, 比 and SNo come back
    // empty.
    test::putRows(b, "Mkamoku", {account(0, "1110"), account(1, "1110"), account(2, "1110")});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"第一", ""}, {"第二", b}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(test::rowsOf(a, "Mkamoku",
                          {"B_ID", "code", "科目名", "当初予算", "前残高", "借方", "貸方", "残高",
                           "残高合計", "差異", "比", "前年実績", "SNo"},
                          "B_ID, code"),
             QStringList{"2|1110|1110|200||||||||6|"});
}

void TestMergeRun::twoRunsGiveWhatOneGives() {
    RunHarness h;
    const QString b1 =
        bLevel(h.folder, "B1", 3, {line(1, 1, 0, 999), line(2, 1, 2, 50), line(2, 2, 3, 70)});
    const QString b2 = bLevel(h.folder, "B2", 2, {line(1, 1, 1, 11), line(1, 2, 0, 13)});
    // Account, sub-account and sub-account master rows are added, so the comparison covers more
    // than voucher lines.
    test::putRows(
        b1, "Mkamoku",
        {{{"B_ID", 0}, {"code", "1110"}}, {{"B_ID", 1}, {"code", "1110"}, {"当初予算", 4}}});
    test::putRows(b2, "Mhojokamoku",
                  {{{"B_ID", 1}, {"kamoku_CD", "1120"}, {"hojo_CD", "001"}, {"期首繰越", 8}}});
    test::putRows(b2, "hojokamoku", {{{"kamoku_CD", "1120"}, {"hojo_CD", "001"}}});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"第一", b1}, {"第二", b2}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    const QStringList once = everything(a);
    QVERIFY(once.size() > 5);
    // A second merge over unchanged B levels must leave every A-level row as the first merge left
    // it, so rerun rows replace earlier ones instead of adding to them.
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(everything(a), once);
}

void TestMergeRun::skippedDepartmentsKeepTheirRows() {
    RunHarness h;
    const QString b1 = bLevel(h.folder, "B1", 1, {line(1, 1, 1, 10)});
    const QString b2 = bLevel(h.folder, "B2", 1, {line(1, 1, 1, 20)});
    const QString b3 = bLevel(h.folder, "B3", 1, {line(1, 1, 1, 30)});
    const QString b4 = bLevel(h.folder, "B4", 1, {line(1, 1, 1, 40)});
    const QString a = test::makeALevel(h.folder, "A", kPassWord,
                                       {{"一", b1}, {"二", b2}, {"三", b3}, {"四", b4}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    const QStringList first = aLines(a);
    QCOMPARE(first.size(), 4);

    // New data everywhere; then department 1 loses its path, department 2
    // points at a missing folder, and department 3's selection is cancelled.
    for (const QString& b : {b1, b2, b3, b4})
        test::putRows(b, "denpyou1", {line(2, 1, 1, 5)});
    // setCurrentDepartmentPath acts on the current Bumon record, so the list is positioned first:
    // department 1 gets an empty path and department 2 a missing folder.
    h.state->Bumon.first();
    h.state->setCurrentDepartmentPath(QString());
    h.state->Bumon.next();
    const QString missing = h.folder.path() + QStringLiteral("/missing");
    h.state->setCurrentDepartmentPath(missing);
    // Only departments 3 and 4 reach the selection dialog; the first answer cancels department 3
    // and the second accepts department 4.
    h.selectionAnswers = {false, true};
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(h.dialogs, 2);
    QCOMPARE(h.messages,
             (QStringList{"?B階層のデータをA階層のデータフォルダに集計します",
                          "このパス名は間違っています。【" + missing + QDir::separator() + "】",
                          "集計処理が完了しました。集計レコード数【2】\n"
                          "フォルダが見つからない 1 部門は集計していません"
                          "（A階層には前回の集計結果が残っています）。"}));
    // Only department 2 counts as a missing folder; the empty path and the cancelled selection do
    // not.
    QCOMPARE(h.run->missingFolders(), 1);
    const QStringList second = aLines(a);
    QCOMPARE(second.mid(0, 3), first.mid(0, 3)); // departments 1 to 3 as they were
    // Department 4's B level now holds vouchers 1 and 2, giving 40001 and 40002, which is the
    // count of 2 in the last message.
    QCOMPARE(second.size(), 5);                  // department 4 merged anew
    QCOMPARE(second.last(), QStringLiteral("40002|1|4|5|5|2017/04/01"));
}

void TestMergeRun::anotherProductStopsTheRun() {
    RunHarness h;
    const QString b1 = bLevel(h.folder, "B1", 1, {line(1, 1, 1, 10)});
    // B2 is built with a different product value, which stops the run when department 2 is
    // reached.
    const QString b2 = bLevel(h.folder, "B2", 1, {line(1, 1, 1, 20)}, QStringLiteral("other"));
    const QString b3 = bLevel(h.folder, "B3", 1, {line(1, 1, 1, 30)});
    const QString a =
        test::makeALevel(h.folder, "A", kPassWord, {{"一", b1}, {"二課", b2}, {"三", b3}});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Stopped);
    QCOMPARE(h.messages.last(),
             QStringLiteral("二課　　この部門は他の会計ソフトのデータなので閉業処理ができません。\r"
                            "併合処理を中断します。"));
    // Only department 1 reached the dialog before the stop.
    QCOMPARE(h.dialogs, 1);
    QCOMPARE(aLines(a), QStringList{"10001|1|1|10|10|2017/04/01"});
    // The department list is left on the record where the run stopped instead of going back to 0.
    QCOMPARE(h.state->Bumon.recNo(), qsizetype(1));

    // The report shown and the one kept with the record list the department
    // not reached too, unmerged, and so does the verdict.
    QVERIFY(h.run->record());
    // The same checks run on the report held by the run and on the one read back from the record's
    // folder; column 3 holds each department's outcome.
    for (const RunReport& report : {h.run->report(), readReportTable(h.run->record()->folder)}) {
        QCOMPARE(report.rows.size(), 3);
        QCOMPARE(report.rows[0][3].toString(), QStringLiteral("併合"));
        QVERIFY(report.rows[1][3].toString().startsWith(QStringLiteral("中断（")));
        QCOMPARE(report.rows[2].mid(0, 4),
                 (QVariantList{qint64(3), QStringLiteral("三"),
                               QDir::toNativeSeparators(b3), // as the list names it
                               QStringLiteral("未実行（中断のため）")}));
        // The department never reached has no amounts filled in.
        QVERIFY(report.rows[2][report.columns.indexOf("借方書込金額")].toString().isEmpty());
        const QString verdict = ReportSummary::of(report).verdict;
        QVERIFY2(verdict.contains(QStringLiteral("、3 三（未実行（中断のため））。")),
                 qPrintable(verdict));
    }
}

void TestMergeRun::oldWorkLayoutStopsTheRun() {
    RunHarness h;
    const QString b = bLevel(h.folder, "B", 1, {line(1, 1, 1, 10)});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"一", b}});
    // An existing A-level row with amount 77 must come through the stopped run unchanged.
    test::putRows(a, "denpyou1", {{{"SNo", 10001}, {"Sub_No", 1}, {"FlgT", 1}, {"Lkingaku", 77}}});
    // A work folder from an older version: kamoku without 前年実績.
    test::TestFolder::sql(h.state->workFolder(),
                          {"CREATE TABLE kamoku (code VARCHAR(5), PRIMARY KEY (code))"});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Stopped);
    QCOMPARE(h.messages.last(),
             QStringLiteral("B階層の会計ソフトのバージョンが古いために併合処理が出来ません。"));
    QCOMPARE(test::rowsOf(a, "denpyou1", {"SNo", "Lkingaku"}, "SNo"), QStringList{"10001|77"});
}

void TestMergeRun::failedDepartmentKeepsItsRows() {
    RunHarness h;
    const QString b1 = bLevel(h.folder, "B1", 1, {line(1, 1, 1, 10)});
    const QString b2 = bLevel(h.folder, "B2", 1, {line(1, 1, 1, 20), line(2, 1, 1, 21)});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"一", b1}, {"二", b2}});
    // Department 2 also has account rows, so its appends write an account before its lines.
    test::putRows(
        b2, "Mkamoku",
        {{{"B_ID", 0}, {"code", "1110"}}, {{"B_ID", 1}, {"code", "1110"}, {"当初予算", 4}}});
    // The A level refuses one amount, so a failure comes in the middle of
    // department 2's appends (after its accounts and first line).
    test::TestFolder::sql(
        a, {"DROP TABLE denpyou1",
            "CREATE TABLE denpyou1 (SNo INTEGER, Sub_No INTEGER, hizuke DATE, Lcode VARCHAR(5), "
            "Rcode VARCHAR(5), LHcode VARCHAR(3), RHcode VARCHAR(3), Lkingaku MONEY, "
            "Rkingaku MONEY, tekiyou1 VARCHAR(40), tekiyou2 VARCHAR(40), LflgS SMALLINT, "
            "RflgS SMALLINT, FlgT SMALLINT, FlgU SMALLINT, FlgV SMALLINT, FlgW SMALLINT, "
            "CHECK (Lkingaku <> 666), PRIMARY KEY (SNo, Sub_No, FlgT))",
            "CREATE INDEX denpyou1__hizuke ON denpyou1 (hizuke, SNo, Sub_No)"});
    h.open(a);
    QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
    const QStringList before = everything(a, 2);
    QCOMPARE(before.size(), 3); // two lines and one account

    test::putRows(b1, "denpyou1", {line(3, 1, 1, 12)});
    // Department 2's voucher 3 carries 666, which the CHECK constraint refuses, so the append
    // fails partway through department 2 after department 1 has finished.
    test::putRows(b2, "denpyou1", {line(3, 1, 1, 666), line(4, 1, 1, 22)});
    test::putRows(b2, "Mkamoku", {{{"B_ID", 0}, {"code", "5110"}}});
    // The engine error escapes merge() instead of being turned into an Outcome.
    QVERIFY_THROWS_EXCEPTION(store::EngineError, h.merge());
    QVERIFY(everything(a, 1).contains("10002|1|1|12|12|2017/04/01")); // department 1 merged anew
    // Department 2's rows are exactly as the first run left them, so none of the failed
    // department's partial appends remain.
    QCOMPARE(everything(a, 2), before);
}

void TestMergeRun::emptyListAndNoAnswer() {
    RunHarness h;
    const QString b = bLevel(h.folder, "B", 1, {line(1, 1, 1, 10)});
    const QString a = test::makeALevel(h.folder, "A", kPassWord, {{"一", b}});
    h.open(a);
    // Declining the opening question writes nothing and opens no dialog.
    h.answerYes = false;
    QCOMPARE(h.merge(), MergeRun::Outcome::Declined);
    QVERIFY(aLines(a).isEmpty());
    QCOMPARE(h.dialogs, 0);

    // Deleting every department with a code above 0 leaves nothing to merge. Bumon is closed and
    // reopened so it sees the deletion, and the run then stops with a single message.
    test::TestFolder::sql(a, {"DELETE FROM BUMON WHERE code > 0"});
    h.state->Bumon.close();
    h.state->Bumon.open();
    h.answerYes = true;
    QCOMPARE(h.merge(), MergeRun::Outcome::Stopped);
    QCOMPARE(h.messages, QStringList{"集計する部門がありません。部門の一覧を確認してください。"});
}

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestMergeRun)
#include "tst_mergerun.moc"
