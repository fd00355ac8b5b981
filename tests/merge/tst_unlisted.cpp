#include "RunHarness.h"

#include "merge/DepartmentSources.h"
#include "merge/ReportSummary.h"
#include "merge/RestoreRun.h"
#include "merge/RunHistory.h"
#include "merge/UnlistedDepartments.h"

#include <QtTest>

using namespace marubo;
using namespace marubo::test;

namespace {

// Three departments merged once: department 3 has voucher lines (one of them
// common) and account rows, so that rows it leaves behind show in every table.
struct ThreeDepartments {
    RunHarness h;
    QString b1, b2, b3, a;
    QStringList whole; // every row of the A level after the first run

    ThreeDepartments() {
        b1 = departmentLevel("B1", 10);
        b2 = departmentLevel("B2", 20);
        b3 = departmentLevel("B3", 30);
        a = makeALevel(h.folder, "A", kPassWord, {{"一課", b1}, {"二課", b2}, {"三課", b3}});
        h.open(a);
        if (h.merge() != MergeRun::Outcome::Completed)
            qFatal("the first run did not complete");
        whole = everything(a);
    }

    QString departmentLevel(const QString& name, double amount) {
        const QString b = bLevel(
            h.folder, name, 2,
            {line(1, 1, 1, amount), line(2, 1, 2, amount + 1.25), line(3, 1, 0, amount * 2)});
        putRows(b, "anbunwari", {{{"kamoku_CD", "5110"}, {"比率1", 600}, {"比率2", 400}}});
        putRows(b, "Mkamoku",
                {{{"B_ID", 0}, {"code", "1110"}},
                 {{"B_ID", 1}, {"code", "1110"}, {"当初予算", amount}}});
        putRows(b, "Mkamoku2", {{{"B_ID", 0}, {"SNo", 1}}, {{"B_ID", 1}, {"SNo", 1}}});
        putRows(b, "hojokamoku", {{{"kamoku_CD", "1110"}, {"hojo_CD", "001"}}});
        putRows(b, "Mhojokamoku",
                {{{"B_ID", 1}, {"kamoku_CD", "1110"}, {"hojo_CD", "001"}, {"期首繰越", 5}}});
        return b;
    }

    // What the A level holds of department `d`, counted here by plain SQL.
    UnlistedDepartment heldBy(qint64 d, const QString& b) const {
        UnlistedDepartment held;
        held.number = d;
        const QString tagged = QStringLiteral("B_ID = %1").arg(d);
        held.accounts = rowsOf(a, "Mkamoku", {"code"}, "code", tagged).size();
        held.accountsByNumber = rowsOf(a, "Mkamoku2", {"SNo"}, "SNo", tagged).size();
        held.subAccounts = rowsOf(a, "Mhojokamoku", {"hojo_CD"}, "hojo_CD", tagged).size();
        const QStringList lines = rowsOf(a, "denpyou1", {"Lkingaku", "Rkingaku"}, "SNo",
                                         QStringLiteral("FlgT = %1").arg(d));
        held.lines = lines.size();
        for (const QString& amounts : lines) {
            held.debit += amounts.section(u'|', 0, 0).toDouble();
            held.credit += amounts.section(u'|', 1, 1).toDouble();
        }
        held.lastFolder = QDir::cleanPath(b);
        return held;
    }

    // The list changed by SQL while the window's list is closed.
    void editList(const QStringList& statements) {
        h.state->Bumon.close();
        TestFolder::sql(a, statements);
        h.state->Bumon.open();
    }
};

QString questionOf(const RunHarness& h) {
    for (const QString& message : h.messages)
        if (message.startsWith(u'?'))
            return message;
    return {};
}

QVariant reportValue(const RunReport& report, int row, const QString& column) {
    const qsizetype c = report.columns.indexOf(column);
    if (c < 0)
        qFatal("no column %s", qPrintable(column));
    return report.rows.value(row).value(c);
}

} // namespace

// The A level and the department list agree: rows of department numbers the
// list does not have are shown before the run and removed only when the
// person agrees, recorded and reported.
class TestUnlisted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortenedList_data();
    void shortenedList();
    void declinedChangesNothing();
    void hiddenRowsDoNotStop_data();
    void hiddenRowsDoNotStop();
    void tagsOfNoDepartment();
    void rowsFromAnotherFolder_data();
    void rowsFromAnotherFolder();
    void folderListedUnderAnotherNumber_data();
    void folderListedUnderAnotherNumber();
    void trialSaysItRemovesFromTheCopy();
};

void TestUnlisted::shortenedList_data() {
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<int>("second"); // the B level the list's department 2 names now
    QTest::newRow("a middle row removed and the codes renumbered")
        << QStringList{"DELETE FROM BUMON WHERE code = 2",
                       "UPDATE BUMON SET code = code - 1 WHERE code > 2"}
        << 3;
    QTest::newRow("the last row removed") << QStringList{"DELETE FROM BUMON WHERE code = 3"} << 2;
}

void TestUnlisted::shortenedList() {
    QFETCH(QStringList, edit);
    QFETCH(int, second);
    ThreeDepartments t;
    const QStringList third = everything(t.a, 3);
    UnlistedDepartment expected = t.heldBy(3, t.b3);
    expected.lastName = QStringLiteral("三課");
    QVERIFY(expected.accounts > 0 && expected.accountsByNumber > 0 && expected.subAccounts > 0 &&
            expected.lines > 0 && expected.debit > 0);
    t.editList(edit);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);

    // The question named department 3 with what it holds and where it came from.
    const QString question = questionOf(t.h);
    QVERIFY2(
        question.startsWith(QStringLiteral("?B階層のデータをA階層のデータフォルダに集計します")),
        qPrintable(question));
    for (const QString& said :
         {QStringLiteral("・部門番号 3（前回の集計元「%1」、部門名「三課」）: ")
              .arg(QDir::toNativeSeparators(expected.lastFolder)),
          QStringLiteral(
              "科目 %1 行、科目2 %2 行、補助科目 %3 行、伝票明細 %4 行（借方 %5、貸方 %6）")
              .arg(expected.accounts)
              .arg(expected.accountsByNumber)
              .arg(expected.subAccounts)
              .arg(expected.lines)
              .arg(expected.debit)
              .arg(expected.credit),
          QStringLiteral("削除してから集計します")})
        QVERIFY2(question.contains(said), qPrintable(question + u'\n' + said));
    QCOMPARE(t.h.run->removed(), QList<UnlistedDepartment>{expected});
    QVERIFY2(
        t.h.messages.last().contains(QStringLiteral("部門番号 3 の行を、A階層から削除しました")),
        qPrintable(t.h.messages.last()));

    // The A level holds what one run with the shorter list writes on a fresh one.
    RunHarness fresh;
    const QString freshA =
        makeALevel(fresh.folder, "A", kPassWord,
                   {{"一課", t.b1}, {second == 2 ? "二課" : "三課", second == 2 ? t.b2 : t.b3}});
    fresh.open(freshA);
    QCOMPARE(fresh.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(everything(t.a), everything(freshA));

    // The report says what went, after the departments of the list, and is kept.
    const RunReport report = t.h.run->report();
    QCOMPARE(report.rows.size(), 3);
    QCOMPARE(reportValue(report, 2, "部門番号").toLongLong(), 3);
    QCOMPARE(reportValue(report, 2, "フォルダ").toString(),
             QDir::toNativeSeparators(expected.lastFolder));
    QCOMPARE(reportValue(report, 2, "結果").toString(),
             QStringLiteral("削除（部門の一覧にない部門番号の行）"));
    QCOMPARE(reportValue(report, 2, "削除 科目 行数").toLongLong(), expected.accounts);
    QCOMPARE(reportValue(report, 2, "削除 明細行数").toLongLong(), expected.lines);
    QCOMPARE(reportValue(report, 2, "削除 借方金額").toDouble(), expected.debit);
    QVERIFY(reportValue(report, 1, "削除 明細行数").isNull());
    QCOMPARE(readReportTable(t.h.run->record()->folder).rows.size(), 3);
    // The summary's verdict names it apart from the departments of the list.
    const ReportSummary summary = ReportSummary::of(report);
    QVERIFY2(
        summary.verdict.contains(
            QStringLiteral("A階層から行を削除した部門番号: 3（明細 %1 行").arg(expected.lines)),
        qPrintable(summary.verdict));
    QVERIFY2(!summary.verdict.contains(QStringLiteral("併合していない部門")),
             qPrintable(summary.verdict));
    QVERIFY(summary.agrees);

    // The run's record brings them back.
    const int number = t.h.run->record()->number;
    t.h.state->FormClose();
    t.h.dm->Session1.setActive(false);
    RunHistory history(t.h.state->StartDir);
    restoreRun(history, number, t.h.state->workFolder(), 1000);
    QCOMPARE(everything(t.a, 3), third);
    QCOMPARE(everything(t.a), t.whole);
}

void TestUnlisted::declinedChangesNothing() {
    ThreeDepartments t;
    t.editList({"DELETE FROM BUMON WHERE code = 3"});
    t.h.answerYes = false;
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Declined);
    QVERIFY(questionOf(t.h).contains(QStringLiteral("部門番号 3")));
    QCOMPARE(t.h.dialogs, 0);
    QCOMPARE(everything(t.a), t.whole);
    QCOMPARE(RunHistory(t.h.state->StartDir).records().size(), 1); // the first run's only
    QVERIFY(t.h.run->removed().isEmpty());
}

void TestUnlisted::hiddenRowsDoNotStop_data() {
    QTest::addColumn<QStringList>("edit"); // SQL on the A level
    QTest::addColumn<QString>("note");     // what the confirmation says of the hidden row
    QTest::addColumn<bool>("unlisted");    // department 3's rows are left without a row
    // The list as another program may leave it: without a key on code.
    const QStringList unkeyed{
        "CREATE TABLE list (code INTEGER, Bumonmei VARCHAR(40), Path VARCHAR(200), F1 INTEGER)",
        "INSERT INTO list SELECT code, Bumonmei, Path, F1 FROM BUMON", "DROP TABLE BUMON",
        "ALTER TABLE list RENAME TO BUMON"};
    QTest::newRow("a code made negative")
        << QStringList{"UPDATE BUMON SET code = -3 WHERE code = 3"} << "code -3 の行（三課、"
        << true;
    QTest::newRow("a code emptied")
        << unkeyed + QStringList{"UPDATE BUMON SET code = NULL WHERE code = 3"}
        << "code 空欄の行（三課、" << true;
    QTest::newRow("a second row of code 0")
        << unkeyed + QStringList{"INSERT INTO BUMON (code, Bumonmei) VALUES (0, '予備')"} << ""
        << false;
}

// Rows the window cannot show never stop a run: they are no departments.
void TestUnlisted::hiddenRowsDoNotStop() {
    QFETCH(QStringList, edit);
    QFETCH(QString, note);
    QFETCH(bool, unlisted);
    ThreeDepartments t;
    t.editList(edit);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    const QString question = questionOf(t.h);
    QCOMPARE(question.contains(QStringLiteral("部門の一覧に表示されない行")), !note.isEmpty());
    QVERIFY2(question.contains(note), qPrintable(question));
    QCOMPARE(question.contains(QStringLiteral("部門番号 3")), unlisted);
    QCOMPARE(t.h.dialogs, unlisted ? 2 : 3);
    QCOMPARE(everything(t.a, 3).isEmpty(), unlisted);
}

void TestUnlisted::tagsOfNoDepartment() {
    // The A level's own rows (0), a negative tag, a fraction and numbers
    // beyond the last department's name no department of the list.
    ThreeDepartments t;
    TestFolder::sql(t.a, {"INSERT INTO Mkamoku (B_ID, code) VALUES (0, '9001'), (-1, '9002'), "
                          "(4.5, '9003'), (10000, '9004')",
                          "INSERT INTO denpyou1 (SNo, Sub_No, FlgT, Lkingaku) VALUES "
                          "(1, 1, 0, 5), (2, 1, 10000, 5), (3, 1, 'x', 5)"});
    store::Database& a = t.h.dm->Database1;
    QVERIFY(findUnlistedDepartments(a, 3).isEmpty());
    const QList<UnlistedDepartment> beyondTwo = findUnlistedDepartments(a, 2);
    QCOMPARE(beyondTwo.size(), 1);
    QCOMPARE(beyondTwo.first().number, 3);
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(questionOf(t.h), QStringLiteral("?B階層のデータをA階層のデータフォルダに集計します"));
}

void TestUnlisted::rowsFromAnotherFolder_data() {
    QTest::addColumn<QString>("path");    // department 3's folder for the second run
    QTest::addColumn<bool>("selected");   // its selection is made, else cancelled
    QTest::addColumn<QString>("outcome"); // the report's 結果, up to the note
    QTest::addColumn<bool>("noted");      // the note names B3
    QTest::newRow("another folder, cancelled") << "B4" << false << "スキップ（部門の選択" << true;
    QTest::newRow("another folder, missing")
        << "missing" << true << "スキップ（フォルダが見つから" << true;
    QTest::newRow("no folder") << "" << true << "スキップ（フォルダの指定がない" << true;
    QTest::newRow("the same folder by a link, cancelled")
        << "link" << false << "スキップ（部門の選択" << false;
    QTest::newRow("another folder, merged") << "B4" << true << "併合" << false;
}

// What the A level recorded of the folder that wrote each department is seen
// from any start-up directory: the second run starts from another one.
void TestUnlisted::rowsFromAnotherFolder() {
    QFETCH(QString, path);
    QFETCH(bool, selected);
    QFETCH(QString, outcome);
    QFETCH(bool, noted);
    ThreeDepartments t;
    const QString b4 = t.departmentLevel("B4", 40);
    if (path == u"B4")
        path = b4;
    else if (path == u"missing")
        path = QDir(t.h.folder.path()).filePath(QStringLiteral("gone"));
    else if (path == u"link") {
        path = QDir(t.h.folder.path()).filePath(QStringLiteral("B3-link"));
        QVERIFY(QFile::link(QDir::cleanPath(t.b3), path));
    }
    t.h.state->FormClose();
    TestFolder::sql(t.a, {QStringLiteral("UPDATE BUMON SET Path = %1 WHERE code = 3")
                              .arg(path.isEmpty() ? QStringLiteral("NULL")
                                                  : QStringLiteral("'%1'").arg(path))});
    QCOMPARE(readDepartmentSources(t.h.dm->Database1).value(3).folder, QDir::cleanPath(t.b3));

    RunHarness other; // another start-up directory
    QVERIFY(other.state->StartDir != t.h.state->StartDir);
    other.open(t.a);
    other.selectionAnswers = {true, true, selected};
    QCOMPARE(other.merge(), MergeRun::Outcome::Completed);
    const QString said = other.run->report().rows.value(2).value(3).toString();
    QVERIFY2(said.startsWith(outcome), qPrintable(said));
    const QString note = QStringLiteral("別のフォルダ「%1」から前回集計したもの")
                             .arg(QDir::toNativeSeparators(QDir::cleanPath(t.b3)));
    QVERIFY2(said.contains(note) == noted, qPrintable(said));
    QCOMPARE(other.run->results().value(2).rowsFromOtherFolder.isEmpty(), !noted);
    // What a merge wrote is recorded with the folder it came from.
    QCOMPARE(readDepartmentSources(other.dm->Database1).value(3).folder,
             outcome == u"併合" ? QDir::cleanPath(b4) : QDir::cleanPath(t.b3));
}

void TestUnlisted::folderListedUnderAnotherNumber_data() {
    QTest::addColumn<QStringList>("edit");       // SQL on the A level
    QTest::addColumn<QList<bool>>("selections"); // answers of the dialogs shown
    QTest::addColumn<QStringList>("moved");      // "n→m": n's rows, written by m's folder
    QTest::addColumn<QStringList>("list");       // the list after the edit, as B1..B3 or ""
    QTest::addColumn<QString>("renamed");        // a folder renamed to its name + "x" first
    QTest::newRow("a row without a folder inserted above merged ones")
        << QStringList{"UPDATE BUMON SET code = -code WHERE code >= 2",
                       "UPDATE BUMON SET code = 1 - code WHERE code < 0",
                       "INSERT INTO BUMON (code, Bumonmei) VALUES (2, '新課')"}
        << QList<bool>{} << QStringList{"2→3", "3→4"} << QStringList{"B1", "", "B2", "B3"} << "";
    QTest::newRow("two folders swapped, the second one's selection cancelled")
        << QStringList{"UPDATE BUMON SET code = -code WHERE code IN (2, 3)",
                       "UPDATE BUMON SET code = 5 + code WHERE code < 0"}
        << QList<bool>{true, true, false} << QStringList{"2→3", "3→2"}
        << QStringList{"B1", "B3", ""} << "";
    // The old name is gone: the folder is known by its data file.
    QTest::newRow("a folder renamed and listed under another number")
        << QStringList{"UPDATE BUMON SET Path = '@B3x' WHERE code = 2",
                       "UPDATE BUMON SET Path = NULL WHERE code = 3"}
        << QList<bool>{} << QStringList{"3→2"} << QStringList{"B1", "B3x", ""} << "B3";
}

// A folder the list now names under another number leaves its rows under the
// number it left; kept, a department not merged again in this run would count
// that folder twice. They are shown and removed like rows of numbers the list
// does not have, so the books equal those of one run of the new list.
void TestUnlisted::folderListedUnderAnotherNumber() {
    QFETCH(QStringList, edit);
    QFETCH(QList<bool>, selections);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, list);
    QFETCH(QString, renamed);
    ThreeDepartments t;
    QMap<QString, QString> folders{{"B1", t.b1}, {"B2", t.b2}, {"B3", t.b3}};
    if (!renamed.isEmpty()) {
        const QString from = QDir::cleanPath(folders.value(renamed));
        folders.insert(renamed + u'x', from + u'x');
        QVERIFY(QDir().rename(from, from + u'x'));
        edit.replaceInStrings(u'@' + renamed + u'x', from + u'x');
    }
    t.editList(edit);
    t.h.selectionAnswers = selections;
    QVERIFY2(t.h.merge() == MergeRun::Outcome::Completed, qPrintable(t.h.messages.join(u'\n')));

    const QString question = questionOf(t.h);
    QStringList removed;
    for (const UnlistedDepartment& department : t.h.run->removed())
        removed << QStringLiteral("%1→%2").arg(department.number).arg(department.nowListedAs);
    QCOMPARE(removed, moved);
    for (const QString& pair : moved)
        QVERIFY2(question.contains(QStringLiteral("。この集計元は、いまは部門番号 %1 で集計します"
                                                  "）: ")
                                       .arg(pair.section(u'→', 1))),
                 qPrintable(question));
    // A skipped number whose rows went is said to have none now, not to keep them.
    const auto wasRemoved = [&removed](qint64 number) {
        return std::any_of(removed.begin(), removed.end(), [number](const QString& pair) {
            return pair.startsWith(QStringLiteral("%1→").arg(number));
        });
    };
    QStringList skippedWithout;
    for (const DepartmentResult& result : t.h.run->results())
        if (result.outcome != DepartmentResult::Outcome::Merged) {
            QCOMPARE(result.rowsRemoved, wasRemoved(result.number));
            if (result.rowsRemoved)
                skippedWithout << QString::number(result.number);
        }
    QVERIFY(!skippedWithout.isEmpty());
    QVERIFY2(t.h.messages.last().contains(QStringLiteral("部門番号 %1 は集計しなかったため")
                                              .arg(skippedWithout.join(QStringLiteral("、")))),
             qPrintable(t.h.messages.last()));
    QVERIFY(!t.h.messages.last().contains(QStringLiteral("前回の集計結果が残っています")));
    const RunReport report = t.h.run->report();
    QCOMPARE(reportValue(report, int(list.size()), "結果").toString(),
             QStringLiteral("削除（部門番号 %1 に移った集計元の行）")
                 .arg(moved.first().section(u'→', 1)));

    // Only what the new list's run takes is in the books: no folder twice.
    QList<std::pair<QString, QString>> departments;
    for (qsizetype i = 0; i < list.size(); ++i)
        departments << std::pair{QStringLiteral("課%1").arg(i + 1), folders.value(list[i])};
    RunHarness fresh;
    const QString freshA = makeALevel(fresh.folder, "A", kPassWord, departments);
    fresh.open(freshA);
    QCOMPARE(fresh.merge(), MergeRun::Outcome::Completed);
    QCOMPARE(everything(t.a), everything(freshA));
}

// A dry run keeps no record and works on a copy: its question and its report
// say that the rows go from the copy only, and promise no undo.
void TestUnlisted::trialSaysItRemovesFromTheCopy() {
    ThreeDepartments t;
    t.editList({"DELETE FROM BUMON WHERE code = 3"});
    t.h.run = std::make_unique<MergeRun>(*t.h.dm, t.h.state->Bumon, t.h,
                                         MergeRun::Options{.recorded = false, .trial = true});
    QCOMPARE(t.h.merge(), MergeRun::Outcome::Completed);
    const QString question = questionOf(t.h);
    QVERIFY2(question.contains(QStringLiteral("試算では、これらの行をA階層の写しから削除して"
                                              "集計します。A階層そのものは変わりません。")),
             qPrintable(question));
    QVERIFY2(!question.contains(QStringLiteral("記録から")), qPrintable(question));
    QVERIFY(!t.h.run->record());

    const RunReport report = t.h.run->report();
    QCOMPARE(reportValue(report, 2, "結果").toString(), removedOutcomeText(0, true));
    const ReportSummary summary = ReportSummary::of(report);
    QVERIFY2(summary.verdict.contains(QStringLiteral(
                 "部門の一覧と合わないため、試算でA階層の写しから行を削除した部門番号: 3（明細")),
             qPrintable(summary.verdict));
    QVERIFY2(summary.verdict.endsWith(QStringLiteral("A階層そのものは変わりません。")),
             qPrintable(summary.verdict));
    QVERIFY2(!summary.verdict.contains(QStringLiteral("、A階層から行を削除")),
             qPrintable(summary.verdict));
}

QTEST_GUILESS_MAIN(TestUnlisted)
#include "tst_unlisted.moc"
