/*
 * Runs BumonSelection's recompute on a B-level folder, without the dialog. Each test fills the
 * Bumon table through the test helpers, calls activate, which recomputes the stored columns, and
 * reads the rows back from the file as strings joined by bars, in the order
 * code|F5|F6|F7|F11|S1|S2|S3. The cases cover the hierarchy walk under several passwords, levels
 * far out of range, the recompute after one mark changes, an empty table, the table's refusal to
 * add or remove rows, and a recompute that changes nothing and so commits nothing.
 */
#include "support/Levels.h"

#include "select/BumonSelection.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"
#include "util/Abort.h"

#include <QtTest>
#include <limits>

using namespace marubo;
using marubo::test::Row;

namespace {

// Owns a temporary folder holding one B level made with the password pw, and a selection bound to
// a TDM whose Database2 points there. The member order matters: b needs folder, and selection
// needs dm. Tests that need a password set dm.APassWord themselves.
struct Harness {
    test::TestFolder folder;
    TDM dm;
    QString b = test::makeBLevel(folder, QStringLiteral("B"), QStringLiteral("pw"));
    BumonSelection selection{dm};
    Harness() { dm.Database2.setDirectory(b); }

    // One string per row, ordered by code, reading the columns the recompute writes; a null shows
    // as nothing between two bars, as in "1||||1|10||".
    QStringList rows() const {
        return test::rowsOf(b, "Bumon", {"code", "F5", "F6", "F7", "F11", "S1", "S2", "S3"},
                            "code");
    }
};

// A summary row carries neither F1 nor F12, so it is never an input row with a mark of its own.
Row summary(int code, int level) {
    return {{"code", code}, {"Bumonmei", "集計"}, {"F4", level}};
}
// An input row has F1 = 1 and stores marked in F12 as given, so QVariant() stores null.
Row input(int code, int level, const QVariant& marked) {
    return {{"code", code}, {"Bumonmei", "入力"}, {"F1", 1}, {"F4", level}, {"F12", marked}};
}

} // namespace

// The recompute of the sub-department selection, without the dialog.
class TestRecompute : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hierarchy_data();
    void hierarchy();
    void extremeLevels();
    void aChangedMarkIsRecomputedAtOnce_data();
    void aChangedMarkIsRecomputedAtOnce();
    void emptyTable();
    void rowsCannotBeAddedOrRemoved();
    void unchangedMarksWriteNothing();
};

void TestRecompute::hierarchy_data() {
    QTest::addColumn<QList<Row>>("bumon");
    QTest::addColumn<QString>("passWord");
    QTest::addColumn<QStringList>("expected"); // code|F5|F6|F7|F11|S1|S2|S3
    // A is level 1; B and C are level 2 under it, with B marked and C not.
    const QList<Row> abc{summary(1, 1), input(2, 2, 1), input(3, 2, QVariant())};
    // With pw, each level-2 row gets its level-1 parent's code in F5; B is taken (F11 = 1), and so
    // is its summary A, which holds 10 in S1.
    QTest::newRow("forward walk") << abc << "pw"
                                  << QStringList{"1||||1|10||", "2|1|||1|1||", "3|1||||1||"};
    // With this password no parent code reaches F5, while F11 and S1 come out as in the forward
    // walk.
    QTest::newRow("backward walk")
        << abc << "rotQ3W8" << QStringList{"1||||1|10||", "2||||1|1||", "3|||||1||"};
    QTest::newRow("other backward code")
        << abc << "rotL5B2" << QStringList{"1||||1|10||", "2||||1|1||", "3|||||1||"};
    // Only the first level-1 group is taken: row 4 is marked and gets 3 in F5, yet neither it nor
    // summary 3 gets F11.
    QTest::newRow("level 1 after the first ends the final pass")
        << QList<Row>{summary(1, 1), input(2, 2, 1), summary(3, 1), input(4, 2, 1)} << "pw"
        << QStringList{"1||||1|10||", "2|1|||1|1||", "3|||||10||", "4|3||||1||"};
    // F5 holds the level-1 ancestor's code and F6 the level-2 ancestor's at level 3; level-2
    // summaries hold 20 in S2 and are not taken, and level-3 inputs hold 1 in both S1 and S2.
    QTest::newRow("three levels") << QList<Row>{summary(1, 1), summary(2, 2),  input(3, 3, 1),
                                                summary(4, 2), input(5, 3, 1), input(6, 2, 1)}
                                  << "pw"
                                  << QStringList{"1||||1|10||", "2||||||20|",    "3|1|2||1|1|1|",
                                                 "4||||||20|",  "5|1|4||1|1|1|", "6|1|||1|1||"};
    // A level-0 row with code 0 comes before level-1 inputs: rows 0 and 1 are taken, and no
    // ancestor code or S value is written.
    QTest::newRow("whole data set first")
        << QList<Row>{{{"code", 0}, {"Bumonmei", "全体"}, {"F4", 0}},
                      input(1, 1, 1),
                      input(2, 1, QVariant())}
        << "pw" << QStringList{"0||||1|||", "1||||1|||", "2|||||||"};
}

void TestRecompute::hierarchy() {
    QFETCH(QList<Row>, bumon);
    QFETCH(QString, passWord);
    QFETCH(QStringList, expected);
    Harness h;
    test::putRows(h.b, "Bumon", bumon);
    h.dm.APassWord = passWord;
    h.selection.activate();
    QCOMPARE(h.rows(), expected);
    // The recompute is the same whenever it runs again.
    h.selection.SetSelection();
    QCOMPARE(h.rows(), expected);
    // The recompute leaves no filter on the table.
    QVERIFY(!h.selection.BumonTB.filtered());
}

// Levels far outside the hierarchy, as another program may store them, mark
// nothing and overflow nothing.
void TestRecompute::extremeLevels() {
    Harness h;
    test::putRows(h.b, "Bumon", {summary(1, 1), input(2, 2, 1), input(3, 2, 1)});
    // The 64-bit integer limits go straight into F4 by SQL.
    test::TestFolder::sql(h.b, {"UPDATE Bumon SET F4 = -9223372036854775808 WHERE code = 2",
                                "UPDATE Bumon SET F4 = 9223372036854775807 WHERE code = 3"});
    h.selection.activate();
    // Row 2, at the lowest level, gets nothing written; row 3, though marked, is not taken, and it
    // gets 1 in F5 and in S1 to S3.
    QCOMPARE(h.rows(), (QStringList{"1||||1|10||", "2|||||||", "3|1||||1|1|1"}));
}

void TestRecompute::aChangedMarkIsRecomputedAtOnce_data() {
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("0 typed over nothing") << QVariant() << QVariant(0) << false;
    QTest::newRow("0 typed over 1") << QVariant(1) << QVariant(0) << false;
    QTest::newRow("1 removed") << QVariant(1) << QVariant() << false;
    QTest::newRow("1 typed") << QVariant() << QVariant(1) << true;
}

// What the dialog does after every change of 集計対象=1: F11 says at once
// what the run will take, and the current row stays where it was.
void TestRecompute::aChangedMarkIsRecomputedAtOnce() {
    QFETCH(QVariant, before);
    QFETCH(QVariant, typed);
    QFETCH(bool, taken);
    Harness h;
    test::putRows(h.b, "Bumon", {summary(1, 1), input(2, 2, before), input(3, 2, 1)});
    h.selection.activate();
    store::Table& table = h.selection.BumonTB;
    // findKey makes code 2 the current row, so the edit below changes that row.
    QVERIFY(table.findKey({2}));
    table.edit();
    table.fieldByName("F12").setValue(typed);
    table.post();
    h.selection.SetSelection();
    // The recompute puts the cursor back on the row that was current.
    QCOMPARE(table.fieldByName("code").asInteger(), 2);
    QCOMPARE(table.fieldByName("F11").asInteger() == 1, taken);
    // Row 3 stays taken in the file, whatever happens to row 2.
    QCOMPARE(test::rowsOf(h.b, "Bumon", {"F11"}, "code").last(), QStringLiteral("1"));
}

void TestRecompute::emptyTable() {
    Harness h;
    h.selection.activate();
    // With no rows, activation and a second recompute both succeed and leave the table empty.
    QCOMPARE(h.selection.BumonTB.recordCount(), qsizetype(0));
    h.selection.SetSelection();
    QCOMPARE(h.selection.BumonTB.recordCount(), qsizetype(0));
}

void TestRecompute::rowsCannotBeAddedOrRemoved() {
    Harness h;
    test::putRows(h.b, "Bumon", {input(1, 1, 1)});
    h.selection.activate();
    // The selection table refuses append and delete by throwing Abort, and its one row stays.
    QVERIFY_THROWS_EXCEPTION(Abort, h.selection.BumonTB.append());
    QVERIFY_THROWS_EXCEPTION(Abort, h.selection.BumonTB.deleteRecord());
    QCOMPARE(h.selection.BumonTB.recordCount(), qsizetype(1));
}

// A recompute that leaves every mark as it was commits nothing: the data set's
// file is not written (and not synced) for it.
void TestRecompute::unchangedMarksWriteNothing() {
    Harness h;
    test::putRows(h.b, "Bumon", {summary(1, 1), input(2, 2, 1), input(3, 2, QVariant())});
    h.selection.activate();
    h.selection.close();
    // The first activation writes the marks, and its result is the baseline for the run that
    // changes nothing.
    const QStringList marked = h.rows();
    // Another connection sees whether the file was changed.
    store::SqliteDb other(store::tablesFilePath(h.b), false, 1000);
    const auto fileVersion = [&other] {
        store::SqliteStatement version(other, QStringLiteral("PRAGMA data_version"));
        version.step();
        return version.columnInt64(0);
    };
    const qint64 before = fileVersion();
    h.selection.activate();
    h.selection.close();
    // The marks are as before, so the recompute committed nothing.
    QCOMPARE(fileVersion(), before);
    QCOMPARE(h.rows(), marked);

    // Marking row 3 behind the selection's back changes what the recompute has to write.
    test::TestFolder::sql(h.b, {"UPDATE Bumon SET F12 = 1 WHERE code = 3"});
    const qint64 edited = fileVersion();
    h.selection.activate();
    h.selection.close();
    // The version moves because row 3's new F5 and F11 are committed.
    QVERIFY(fileVersion() != edited);
    QCOMPARE(h.rows(), (QStringList{"1||||1|10||", "2|1|||1|1||", "3|1|||1|1||"}));
}

QTEST_GUILESS_MAIN(TestRecompute)
#include "tst_recompute.moc"
