/*
 * Tests the voucher collection that makeDenpyou runs on one B level's denpyou1 into the work
 * folder; WdenpyoMake runs it for one sub-department. Each test builds a WorkHarness, marks which
 * sub-departments are selected, and writes voucher and anbunwari rows into the B level. It then
 * runs the collection and compares the work lines, as the harness formats them with SNo, Sub_No
 * and FlgT first. Own lines go unchanged to their sub-department. Common lines (FlgT 0) go to
 * every selected sub-department, shared out when the debit or credit account has an allocation
 * row, and each kept common line gets a control row tagged 0 that sums what the sub-departments
 * received.
 */
#include "WorkHarness.h"

#include "store/EngineError.h"

#include <QtTest>

using namespace marubo;
using marubo::test::Row;
using marubo::test::WorkHarness;

using Ratios = QList<qint64>;
using Codes = QList<int>;

// The voucher collection of one B level into the work folder.
class TestDenpyou : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingSelected();
    void ownAndCommonLines();
    void sharedLines_data();
    void sharedLines();
    void wholeDataSetSelected();
    void controlRows_data();
    void controlRows();
    void sameLineTwiceForOneSubDepartment();
};

// With no sub-department selected, nothing is collected and BumonNo stays 0.
void TestDenpyou::nothingSelected() {
    WorkHarness h;
    h.subDepartments(3, {});
    test::putRows(h.b, "denpyou1", {WorkHarness::line(1, 1, 1, "5110", "1120", 100, 100)});
    h.calc->makeDenpyou();
    QVERIFY(h.workLines().isEmpty());
    QCOMPARE(h.dm->BumonNo, 0);
}

void TestDenpyou::ownAndCommonLines() {
    WorkHarness h;
    h.subDepartments(3, {1, 2});
    test::putRows(h.b, "denpyou1",
                  {WorkHarness::line(1, 1, 1, "5110", "1120", 100, 100),
                   WorkHarness::line(2, 1, 3, "5110", "1120", 50, 50),     // not selected
                   WorkHarness::line(3, 1, 0, "5110", "1120", 1000, 1000), // common, no allocation
                   WorkHarness::line(4, 1, 1, "5110", "1120", 0, 0),       // own line of nothing
                   WorkHarness::line(5, 1, 0, "5110", "1120", 0, 0)});     // common line of nothing
    // Counts the calls to the harness's processEvents hook during the collection.
    int pumped = 0;
    h.calc->processEvents = [&pumped] { ++pumped; };
    h.calc->makeDenpyou();
    QCOMPARE(h.workLines(), (QStringList{"1|1|1|100|100|1", "3|1|0|2000|2000|1",
                                         "3|1|1|1000|1000|1", "3|1|2|1000|1000|1", "4|1|1|0|0|1"}));
    // The hook is expected twice with two sub-departments selected.
    QCOMPARE(pumped, 2);
    // BumonNo and BumonCD are left at the last selected sub-department.
    QCOMPARE(h.dm->BumonNo, 2);
    QCOMPARE(h.dm->BumonCD, QStringLiteral("2"));
}

// The expected shares follow one rule: the amount times ratio / 1000, truncated to whole units,
// with the rest going to the first largest ratio. For example, 333/333/334 on 10 gives 3, 3 and 3,
// and the rest of 1 goes to sub-department 3, making 4.
void TestDenpyou::sharedLines_data() {
    QTest::addColumn<Ratios>("debitRatios");  // empty: no allocation row for the debit account
    QTest::addColumn<Ratios>("creditRatios"); // empty: none for the credit account
    QTest::addColumn<double>("debit");
    QTest::addColumn<double>("credit");
    QTest::addColumn<Codes>("selected");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("333/333/334 on 10")
        << Ratios{333, 333, 334} << Ratios{} << 10.0 << 10.0 << Codes{1, 2, 3}
        << QStringList{"1|1|0|10|10|1", "1|1|1|3|3|0", "1|1|2|3|3|0", "1|1|3|4|4|0"};
    QTest::newRow("by the credit account")
        << Ratios{} << Ratios{600, 400} << 1000.0 << 1000.0 << Codes{1, 2}
        << QStringList{"1|1|0|1000|1000|1", "1|1|1|600|600|0", "1|1|2|400|400|0"};
    // The debit share is shared again by the credit ratios: 1000 × 500/1000 = 500, then 500 ×
    // 500/1000 = 250.
    QTest::newRow("debit and credit both")
        << Ratios{500, 500} << Ratios{500, 500} << 1000.0 << 1000.0 << Codes{1, 2}
        << QStringList{"1|1|0|500|500|1", "1|1|1|250|250|0", "1|1|2|250|250|0"};
    // With a debit allocation both sides take the debit share, so the unequal credit of 800
    // becomes 500 as well.
    QTest::newRow("amounts made equal")
        << Ratios{500, 500} << Ratios{} << 1000.0 << 800.0 << Codes{1, 2}
        << QStringList{"1|1|0|1000|1000|1", "1|1|1|500|500|0", "1|1|2|500|500|0"};
    // Every share is 0, so neither a line nor a control row is written.
    QTest::newRow("all ratios zero")
        << Ratios{0, 0} << Ratios{} << 1000.0 << 1000.0 << Codes{1, 2} << QStringList{};
    QTest::newRow("only some selected")
        << Ratios{200, 300, 500} << Ratios{} << 1000.0 << 1000.0 << Codes{2}
        << QStringList{"1|1|0|300|300|1", "1|1|2|300|300|0"};
    // Sub-department 3 is past the two ratio columns and receives 0, so it gets no line. The 700
    // goes to unselected sub-department 2, so the control row is sub-department 1's 300 alone.
    QTest::newRow("no ratio column")
        << Ratios{300, 700} << Ratios{} << 1000.0 << 1000.0 << Codes{1, 3}
        << QStringList{"1|1|0|300|300|1", "1|1|1|300|300|0"};
    // 10.5 × 500/1000 = 5.25 truncates to 5 for each; the rest of 0.5 goes to sub-department 1,
    // the first of the equal largest ratios.
    QTest::newRow("fraction 500/500 on 10.5")
        << Ratios{500, 500} << Ratios{} << 10.5 << 10.5 << Codes{1, 2}
        << QStringList{"1|1|0|10.5|10.5|1", "1|1|1|5.5|5.5|0", "1|1|2|5|5|0"};
}

void TestDenpyou::sharedLines() {
    QFETCH(Ratios, debitRatios);
    QFETCH(Ratios, creditRatios);
    QFETCH(double, debit);
    QFETCH(double, credit);
    QFETCH(Codes, selected);
    QFETCH(QStringList, lines);
    WorkHarness h;
    h.subDepartments(3, selected);
    QList<Row> allocations;
    // An allocation row is written for a side only when the case gives ratios for it.
    if (!debitRatios.isEmpty())
        allocations << WorkHarness::allocation("5230", debitRatios);
    if (!creditRatios.isEmpty())
        allocations << WorkHarness::allocation("4110", creditRatios);
    test::putRows(h.b, "anbunwari", allocations);
    test::putRows(h.b, "denpyou1", {WorkHarness::line(1, 1, 0, "5230", "4110", debit, credit)});
    h.calc->makeDenpyou();
    QCOMPARE(h.workLines(), lines);
}

void TestDenpyou::wholeDataSetSelected() {
    WorkHarness h;
    // Only code 0, the data set as a whole, is selected.
    h.subDepartments(2, {0}, true);
    test::putRows(h.b, "denpyou1",
                  {WorkHarness::line(1, 1, 1, "5110", "1120", 100, 100),
                   WorkHarness::line(2, 1, 2, "5110", "1120", 200, 200),
                   WorkHarness::line(3, 1, 0, "5110", "1120", 300, 300)});
    h.calc->makeDenpyou();
    // Every line is written, tagged 0; nothing of it would reach the A level.
    QCOMPARE(test::rowsOf(h.work, "denpyou1", {"SNo", "FlgT"}, "SNo"),
             (QStringList{"1|0", "2|0", "3|0"}));
}

void TestDenpyou::sameLineTwiceForOneSubDepartment() {
    WorkHarness h;
    h.subDepartments(2, {1});
    test::putRows(h.b, "denpyou1",
                  {WorkHarness::line(7, 2, 0, "5110", "1120", 100, 100),
                   WorkHarness::line(7, 2, 1, "5110", "1120", 200, 200)});
    try {
        h.calc->makeDenpyou();
        QFAIL("collected the same line twice");
    } catch (const store::EngineError& error) {
        QCOMPARE(error.kind(), store::EngineError::Kind::KeyViolation);
        QVERIFY2(error.message().contains(h.b.chopped(1)), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("伝票番号 7 の 2 行目")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("部門 1")), qPrintable(error.message()));
    }
    // Nothing is left half-done: no table of the collection stays open with a
    // pending row, so the collection runs again once the data is mended.
    test::TestFolder::sql(h.b, {"DELETE FROM denpyou1 WHERE FlgT = 1"});
    // With the own line deleted, the same harness collects again and gets the control row and
    // sub-department 1's share of 100.
    h.calc->makeDenpyou();
    QCOMPARE(h.workLines(), (QStringList{"7|2|0|100|100|1", "7|2|1|100|100|1"}));
}

// With separate calls the control row still sums the sub-departments' shares: 600 + 400 = 1000.
void TestDenpyou::controlRows_data() {
    QTest::addColumn<bool>(
        "oneCallEach"); // the data module's collection, one call a sub-department
    QTest::addColumn<Codes>("selected");
    QTest::addColumn<QStringList>("lines");
    // Sub-department 0 writes the common line tagged 0 itself; its control row
    // is that line, with what the sub-departments received added to it.
    QTest::newRow("whole data set and sub-departments")
        << false << Codes{0, 1, 2}
        << QStringList{"3|1|0|3000|3000|1", "3|1|1|600|600|0", "3|1|2|400|400|0"};
    QTest::newRow("one call a sub-department")
        << true << Codes{1, 2}
        << QStringList{"3|1|0|1000|1000|1", "3|1|1|600|600|0", "3|1|2|400|400|0"};
    QTest::newRow("one call a sub-department, whole data set first")
        << true << Codes{0, 1} << QStringList{"3|1|0|2600|2600|1", "3|1|1|600|600|0"};
}

// A control row sums what every sub-department collected received, also when
// they are collected by separate calls.
void TestDenpyou::controlRows() {
    QFETCH(bool, oneCallEach);
    QFETCH(Codes, selected);
    QFETCH(QStringList, lines);
    WorkHarness h;
    h.subDepartments(2, selected, true);
    test::putRows(h.b, "anbunwari", {WorkHarness::allocation("5230", {600, 400})});
    test::putRows(h.b, "denpyou1", {WorkHarness::line(3, 1, 0, "5230", "4110", 1000, 1000)});
    // In one-call mode each selected code is set on the data module and WdenpyoMake runs once for
    // it, without makeDenpyou.
    if (oneCallEach) {
        for (const int code : selected) {
            h.dm->BumonNo = code;
            h.dm->BumonCD = QString::number(code);
            h.dm->WdenpyoMake();
        }
    } else {
        h.calc->makeDenpyou();
    }
    QCOMPARE(h.workLines(), lines);
}

QTEST_GUILESS_MAIN(TestDenpyou)
#include "tst_denpyou.moc"
