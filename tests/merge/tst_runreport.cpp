/*
 * Tests the report a merge run gives for each department, the copy kept with the run's record, and
 * the files and summary made from it. A fixture builds an A level with two listed departments: the
 * first has no folder and is skipped, and the second is merged from a B level whose common line is
 * shared out. Each test runs the merge through RunHarness and reads the result with run->report().
 * Figures are checked against plain SQL sums over the A level's tables. ReportSummary::of
 * condenses a report into totals and a verdict, which the CSV and workbook writers then put on
 * disk; threeDepartments builds reports by hand so the summary can be tested without a merge.
 */
#include "RunHarness.h"

#include "merge/RecordFiles.h"
#include "merge/ReportFiles.h"
#include "merge/ReportSummary.h"
#include "merge/RunHistory.h"
#include "merge/RunReport.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"
#include "support/XlsxFile.h"

#include <QFile>
#include <QtTest>
#include <limits>

using namespace marubo;
using namespace marubo::test;

namespace {

// Finds the cell by column title, so the tests do not depend on column order. A missing title
// aborts the whole test binary through qFatal; the row index is not checked.
QVariant valueOf(const RunReport& report, int row, const QString& column) {
    const qsizetype c = report.columns.indexOf(column);
    if (c < 0)
        qFatal("no column %s", qPrintable(column));
    return report.rows[row][c];
}

// Runs one query on the folder's tables file and returns its first column after a single step.
// SQLite's total() gives 0.0 over no rows, so an empty table reads as zero.
double sumOf(const QString& folder, const QString& sql) {
    store::SqliteDb db(store::tablesFilePath(folder), false, 1000);
    store::SqliteStatement query(db, sql);
    query.step();
    return query.column(0).toDouble();
}

// A department whose common line is shared out 600/400 and folded back, with
// an amount whose share has half a unit that the fold rounds away.
struct Fixture {
    RunHarness h;
    QString b, a;
    Fixture() {
        // The third line is the common one. The report later counts it as 600.5 + 400 of the
        // original debit, as the comment on the 借方元金額 check traces.
        b = bLevel(h.folder, "B", 2,
                   {line(1, 1, 1, 10), line(2, 1, 2, 20.5), line(3, 1, 0, 1000.5)});
        // Account 5110 is shared out 600 to 400 between the two shares.
        putRows(b, "anbunwari", {{{"kamoku_CD", "5110"}, {"比率1", 600}, {"比率2", 400}}});
        // Rows with B_ID 0 form the account list. The 5000 on code 9990 is outside it, so 科目 当初予算
        // 元 is 100 + 250.25 = 350.25, not 5350.25.
        putRows(b, "Mkamoku",
                {{{"B_ID", 0}, {"code", "1110"}},
                 {{"B_ID", 0}, {"code", "5110"}},
                 {{"B_ID", 1}, {"code", "1110"}, {"当初予算", 100}, {"前年実績", 7}, {"借方", 9}},
                 {{"B_ID", 2}, {"code", "1110"}, {"当初予算", 250.25}},
                 {{"B_ID", 2}, {"code", "9990"}, {"当初予算", 5000}}}); // not in the list
        putRows(b, "hojokamoku", {{{"kamoku_CD", "1110"}, {"hojo_CD", "001"}}});
        putRows(b, "Mhojokamoku",
                {{{"B_ID", 1}, {"kamoku_CD", "1110"}, {"hojo_CD", "001"}, {"期首繰越", 30}}});
        // The first department's name holds a comma and it has no folder. It is skipped, and the
        // CSV test uses it to check quoting.
        a = makeALevel(h.folder, "A", kPassWord, {{"一課,本部", ""}, {"二課", b}});
        h.open(a);
    }
};

} // namespace

class TestRunReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void totalsProveTheALevel();
    void keptWithTheRecord_data();
    void keptWithTheRecord();
    void csvFile();
    void numbersAsShown_data();
    void numbersAsShown();
    void summaryOfARun();
    void summaryTotalsAndVerdict_data();
    void summaryTotalsAndVerdict();
    void summaryFiles();
};

void TestRunReport::totalsProveTheALevel() {
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    const RunReport report = f.h.run->report();
    QCOMPARE(report.rows.size(), 2);
    QCOMPARE(valueOf(report, 0, "結果").toString(),
             QStringLiteral("スキップ（フォルダの指定がない）"));
    // A skipped department leaves its count cells null rather than zero.
    QVERIFY(valueOf(report, 0, "追加行数").isNull());

    QCOMPARE(valueOf(report, 1, "部門番号").toLongLong(), 2);
    QCOMPARE(valueOf(report, 1, "結果").toString(), QStringLiteral("併合"));
    QCOMPARE(valueOf(report, 1, "集計行数").toLongLong(), 4); // two own lines, two shares
    QCOMPARE(valueOf(report, 1, "追加行数").toLongLong(), 3);
    // Three lines were added and one was folded: 4 summed lines became 3 written ones.
    QCOMPARE(valueOf(report, 1, "合算行数").toLongLong(), 1);
    QCOMPARE(valueOf(report, 1, "借方元金額").toDouble(), 1031.0); // 10 + 20.5 + 600.5 + 400
    // What the report says was written is what the A level holds.
    const double written = sumOf(f.a, "SELECT total(Lkingaku) FROM denpyou1 WHERE FlgT = 2");
    QCOMPARE(valueOf(report, 1, "借方書込金額").toDouble(), written);
    QCOMPARE(written, 1030.5); // the fold rounded 600.5 to 600
    // The difference is written minus original: 1030.5 - 1031 = -0.5.
    QCOMPARE(valueOf(report, 1, "借方端数差").toDouble(), -0.5);
    QCOMPARE(valueOf(report, 1, "貸方端数差").toDouble(), -0.5);

    QCOMPARE(valueOf(report, 1, "科目 行数").toLongLong(), 2);
    QCOMPARE(valueOf(report, 1, "科目 当初予算 元").toDouble(), 350.25);
    QCOMPARE(valueOf(report, 1, "科目 当初予算 書込").toDouble(),
             sumOf(f.a, "SELECT total(当初予算) FROM Mkamoku WHERE B_ID = 2"));
    QCOMPARE(valueOf(report, 1, "科目 前年実績 書込").toDouble(), 7.0);
    QCOMPARE(valueOf(report, 1, "補助科目 行数").toLongLong(), 1);
    QCOMPARE(valueOf(report, 1, "補助科目 期首繰越 元").toDouble(), 30.0);
    QCOMPARE(valueOf(report, 1, "補助科目 期首繰越 書込").toDouble(), 30.0);
    // Every master field taken is found written.
    for (qsizetype c = 0; c < report.columns.size(); ++c)
        if (report.columns[c].endsWith(QStringLiteral(" 元")))
            QCOMPARE(report.rows[1][c], report.rows[1][c + 1]);
}

void TestRunReport::keptWithTheRecord_data() {
    // An empty tampering string means the record is left untouched.
    QTest::addColumn<QString>("tampering");
    QTest::newRow("as the run left it") << "";
    QTest::newRow("a link to another data set") << "link";
    QTest::newRow("written over") << "written";
    QTest::newRow("a journal beside it") << "journal";
}

void TestRunReport::keptWithTheRecord() {
    QFETCH(QString, tampering);
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    QVERIFY(f.h.run->record());
    const std::optional<RunRecord> record =
        RunHistory(f.h.state->StartDir).find(f.h.run->record()->number);
    QVERIFY(record);
    // The record's report is read only as the run left it: never through a
    // link, an edited file or a journal that SQLite would play back into it.
    const QString file = store::tablesFilePath(record->folder);
    if (tampering == u"link") {
        QVERIFY(QFile::remove(file));
        // Replaces the record's tables file with a symbolic link to the A level's tables file.
        QVERIFY(QFile::link(store::tablesFilePath(f.a), file));
    } else if (tampering == u"written") {
        // Empties the stored report table while the file itself stays in place.
        TestFolder::sql(record->folder,
                        {QStringLiteral("DELETE FROM \"%1\"").arg(reportTableName())});
    } else if (tampering == u"journal") {
        // Only an empty journal file is created beside the tables file, but that alone must make
        // the read fail.
        QFile journal(file + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
    }
    if (!tampering.isEmpty()) {
        try {
            recordedReport(*record);
            // Reached only if recordedReport did not throw.
            QFAIL("read");
        } catch (const UserError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("%1 回目の記録の集計報告は、見つからないか書き換えられている"
                                    "ため、表示できません。")
                         .arg(record->number));
        }
        // Only the untouched case goes on to compare the kept report with the live one.
        return;
    }
    const RunReport kept = recordedReport(*record);
    const RunReport shown = f.h.run->report();
    QCOMPARE(kept.columns, shown.columns);
    QCOMPARE(kept.rows.size(), shown.rows.size());
    for (qsizetype r = 0; r < kept.rows.size(); ++r)
        for (qsizetype c = 0; c < kept.columns.size(); ++c)
            QCOMPARE(kept.rows[r][c].toString(), shown.rows[r][c].toString());
}

void TestRunReport::csvFile() {
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    const QString file = f.h.folder.path() + QStringLiteral("/報告.csv");
    // The file is read back as written: a UTF-8 byte order mark, then lines ending in CRLF.
    writeReportCsv(f.h.run->report(), file);
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // Splitting on CRLF leaves an empty last element, which makes 4 elements for 3 lines.
    QCOMPARE(lines.size(), 4); // the titles, two departments, the end of the last line
    QVERIFY(lines[0].startsWith(QStringLiteral("部門番号,部門名,フォルダ,結果,集計行数,")));
    QVERIFY2(lines[1].startsWith(QStringLiteral("1,\"一課,本部\",,スキップ")),
             qPrintable(lines[1]));
    // Amounts are written without thousands separators, unlike the text reportText gives.
    QVERIFY2(lines[2].contains(
                 QStringLiteral(",併合,4,3,1,0,0,0,0,0,1031,1031,1030.5,1030.5,-0.5,-0.5,")),
             qPrintable(lines[2]));
    QCOMPARE(lines[1].count(u','), lines[0].count(u',') + 1); // one comma is inside quotes
}

void TestRunReport::numbersAsShown_data() {
    // Each row pairs a cell value with the text reportText must give for it. Whole numbers of
    // either type get separators, decimals are kept, doubles beyond the amount range fall back to
    // exponent form, strings pass through and null gives an empty string.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a count") << QVariant(qint64(14204176)) << "14,204,176";
    QTest::newRow("a small count") << QVariant(qint64(999)) << "999";
    QTest::newRow("a whole amount") << QVariant(14204176.0) << "14,204,176";
    QTest::newRow("a negative amount with decimals") << QVariant(-1234567.5) << "-1,234,567.5";
    QTest::newRow("four decimals kept") << QVariant(1000.0001) << "1,000.0001";
    QTest::newRow("below one") << QVariant(-0.25) << "-0.25";
    QTest::newRow("zero") << QVariant(0.0) << "0";
    QTest::newRow("the largest amount")
        << QVariant(qint64(922337203685477)) << "922,337,203,685,477";
    QTest::newRow("the smallest count")
        << QVariant(std::numeric_limits<qint64>::min()) << "-9,223,372,036,854,775,808";
    QTest::newRow("a stored value beyond any amount") << QVariant(-1e300) << "-1e+300";
    QTest::newRow("a text as it is") << QVariant(QStringLiteral("1000")) << "1000";
    QTest::newRow("nothing") << QVariant() << "";
}

void TestRunReport::numbersAsShown() {
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QCOMPARE(reportText(value), shown);
}

// The summary of a real run: the figures of the report, their totals, and a
// verdict that names the department with a rounding difference and the one
// skipped.
void TestRunReport::summaryOfARun() {
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    // The summary keeps nine of the report's columns and adds a total row and a verdict.
    const ReportSummary summary = ReportSummary::of(f.h.run->report());
    QCOMPARE(summary.columns,
             (QStringList{"部門番号", "部門名", "結果", "借方元金額", "借方書込金額", "貸方元金額",
                          "貸方書込金額", "借方端数差", "貸方端数差"}));
    QCOMPARE(summary.rows.size(), 2);
    QStringList shown;
    for (const QVariant& value : summary.rows[1])
        shown << reportText(value);
    QCOMPARE(shown, (QStringList{"2", "二課", "併合", "1,031", "1,030.5", "1,031", "1,030.5",
                                 "-0.5", "-0.5"}));
    QStringList total;
    for (const QVariant& value : summary.total)
        total << reportText(value);
    // In the total row the number cell is empty, the name cell holds 合計 and the outcome cell
    // counts merged departments.
    QCOMPARE(total, (QStringList{"", "合計", "併合 1 部門", "1,031", "1,030.5", "1,031", "1,030.5",
                                 "-0.5", "-0.5"}));
    QCOMPARE(
        summary.verdict,
        QStringLiteral("元と書込に端数差のある部門: 2 二課（借方 -0.5 円、貸方 -0.5 円）。"
                       "端数差 合計 借方 -0.5 円、貸方 -0.5 円（合算した明細の金額を円未満で"
                       "丸めた差）。併合していない部門: 1 一課,本部（スキップ（フォルダの指定が"
                       "ない））。"));
    // Only the rounding difference breaks agreement here; the master sums still agree.
    QVERIFY(!summary.agrees);
    QVERIFY(summary.mastersAgree);
}

namespace {

// A report of three departments as a run would give it: number, name,
// outcome, the four amounts and their differences, and one master's sums.
RunReport threeDepartments(const QList<QVariantList>& amounts) {
    // An empty amounts list makes a skipped department with every cell after the outcome null.
    // Otherwise 書込 = 元 + rounding, and both differences equal the rounding. For example, {0.1,
    // 0.1, -0.1, 1, 1} gives 書込 0.0 and differences of -0.1.
    RunReport report;
    report.columns =
        QStringList{"部門番号",   "部門名",     "フォルダ",         "結果",
                    "借方元金額", "貸方元金額", "借方書込金額",     "貸方書込金額",
                    "借方端数差", "貸方端数差", "科目 当初予算 元", "科目 当初予算 書込"};
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        // Department numbers start at 1 and names are 部門 plus that number, which the verdict texts
        // below rely on.
        QVariantList row{qint64(i + 1), QStringLiteral("部門%1").arg(i + 1), QStringLiteral("/d"),
                         amounts[i].isEmpty() ? QStringLiteral("スキップ（フォルダが見つからない）")
                                              : QStringLiteral("併合")};
        if (amounts[i].isEmpty()) {
            while (row.size() < report.columns.size())
                row << QVariant();
        } else {
            const double debit = amounts[i][0].toDouble(), credit = amounts[i][1].toDouble();
            const double rounded = amounts[i][2].toDouble();
            row << debit << credit << debit + rounded << credit + rounded << rounded << rounded
                << amounts[i][3] << amounts[i][4];
        }
        report.rows << row;
    }
    return report;
}

} // namespace

void TestRunReport::summaryTotalsAndVerdict_data() {
    QTest::addColumn<QList<QVariantList>>(
        "departments");                     // debit, credit, rounding, master 元, 書込
    QTest::addColumn<QStringList>("total"); // the amounts of the 合計 row
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("agrees");
    QTest::newRow("everything agrees")
        << QList<QVariantList>{{1000000.1, 999999.9, 0.0, 10, 10},
                               {0.2, 0.1, 0.0, 5, 5},
                               {14204176, 14204176, 0.0, 0, 0}}
        << QStringList{"15,204,176.3", "15,204,176.3", "15,204,176", "15,204,176", "0", "0"}
        << "全部門で元と書込が一致（端数差 合計 0 円）。" << true;
    QTest::newRow("one skipped, the rest agree")
        << QList<QVariantList>{{100.0, 100.0, 0.0, 1, 1}, {}, {50.0, 50.0, 0.0, 2, 2}}
        << QStringList{"150", "150", "150", "150", "0", "0"}
        << "併合した 2 部門で元と書込が一致（端数差 合計 0 円）。"
           "併合していない部門: 2 部門2（スキップ（フォルダが見つからない））。"
        << true;
    // Department 2's master sums differ (7 against 8), which alone makes agrees false even though
    // every amount matches.
    QTest::newRow("a master that differs")
        << QList<QVariantList>{{100.0, 100.0, 0.0, 7, 7},
                               {10.0, 10.0, 0.0, 7, 8},
                               {1.0, 1.0, 0.0, 0, 0}}
        << QStringList{"111", "111", "111", "111", "0", "0"}
        << "科目の合計が元と書込で一致しない部門: 2 部門2（明細で確認してください）。" << false;
    // The totals must come out as 0.3 and -0.3 exactly, not as a sum carrying binary error.
    // Because a rounding difference exists, agrees is false.
    QTest::newRow("rounding differences add up exactly")
        << QList<QVariantList>{{0.1, 0.1, -0.1, 1, 1},
                               {0.2, 0.2, -0.2, 1, 1},
                               {0.0, 0.0, 0.0, 1, 1}}
        << QStringList{"0.3", "0", "0.3", "0", "-0.3", "-0.3"}
        << "元と書込に端数差のある部門: 1 部門1（借方 -0.1 円、貸方 -0.1 円）、"
           "2 部門2（借方 -0.2 円、貸方 -0.2 円）。端数差 合計 借方 -0.3 円、貸方 -0.3 円"
           "（合算した明細の金額を円未満で丸めた差）。"
        << false;
    // A record's report damaged on disk: what no amount holds is no figure.
    QTest::newRow("a stored value beyond any amount")
        << QList<QVariantList>{{1e300, 100.0, 0.0, 1, 1}, {50.0, 50.0, 0.0, 2, 2}, {}}
        << QStringList{"", "", "150", "150", "0", "0"}
        << "併合した 2 部門で元と書込が一致（端数差 合計 0 円）。"
           "併合していない部門: 3 部門3（スキップ（フォルダが見つからない））。"
        << true;
    QTest::newRow("a rounding difference beyond any amount")
        << QList<QVariantList>{{100.0, 100.0, 1e300, 1, 1}, {50.0, 50.0, 0.0, 2, 2}, {}}
        << QStringList{"150", "", "150", "", "", ""}
        << "元と書込に端数差のある部門: 1 部門1（借方 扱える範囲を超える額、"
           "貸方 扱える範囲を超える額）。端数差 合計 借方 扱える範囲を超える額、"
           "貸方 扱える範囲を超える額（合算した明細の金額を円未満で丸めた差）。"
           "併合していない部門: 3 部門3（スキップ（フォルダが見つからない））。"
        << false;
    QTest::newRow("nothing merged")
        << QList<QVariantList>{{}, {}, {}} << QStringList{"0", "0", "0", "0", "0", "0"}
        << "併合した部門はありません。併合していない部門: "
           "1 部門1（スキップ（フォルダが見つからない））、"
           "2 部門2（スキップ（フォルダが見つからない））、"
           "3 部門3（スキップ（フォルダが見つからない））。"
        << false;
}

void TestRunReport::summaryTotalsAndVerdict() {
    QFETCH(QList<QVariantList>, departments);
    QFETCH(QStringList, total);
    QFETCH(QString, verdict);
    QFETCH(bool, agrees);
    const ReportSummary summary = ReportSummary::of(threeDepartments(departments));
    QStringList shown;
    // Skips the number, name and outcome cells, leaving the six amount totals.
    for (const QVariant& value : summary.total.mid(3))
        shown << reportText(value);
    QCOMPARE(shown, total);
    QCOMPARE(summary.verdict, verdict);
    QCOMPARE(summary.agrees, agrees);
}

// The files keep the exact numbers; the spreadsheet shows them with
// separators, its total row in bold, the titles and the department frozen.
void TestRunReport::summaryFiles() {
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    const RunReport report = f.h.run->report();
    const ReportSummary summary = ReportSummary::of(report);

    const QString csv = f.h.folder.path() + QStringLiteral("/集計報告.csv");
    // The summary CSV keeps exact numbers, like the report CSV.
    writeSummaryCsv(summary, csv);
    QFile read(csv);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(read.readAll().mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.mid(0, 4),
             (QStringList{"部門番号,部門名,結果,借方元金額,借方書込金額,貸方元金額,貸方書込金額,"
                          "借方端数差,貸方端数差",
                          "1,\"一課,本部\",スキップ（フォルダの指定がない）,,,,,,",
                          "2,二課,併合,1031,1030.5,1031,1030.5,-0.5,-0.5",
                          ",合計,併合 1 部門,1031,1030.5,1031,1030.5,-0.5,-0.5"}));

    const QString xlsx = f.h.folder.path() + QStringLiteral("/集計報告.xlsx");
    // Spreadsheet row 1 holds the titles, rows 2 and 3 the departments, row 4 the total and A6 the
    // verdict.
    writeReportWorkbook(report, summary, xlsx);
    const XlsxFile book(xlsx);
    QVERIFY(book.ok());
    QCOMPARE(book.sheetName(), QStringLiteral("概要"));
    // E3 is the merged department's 借方書込金額, stored as a number and shown with a separator and one
    // decimal.
    QCOMPARE(book.value(QStringLiteral("E3")), QStringLiteral("1030.5"));
    QVERIFY(!book.isText(QStringLiteral("E3")));
    QCOMPARE(book.formatCode(QStringLiteral("E3")), QStringLiteral("#,##0.0"));
    QCOMPARE(book.value(QStringLiteral("B4")), QStringLiteral("合計"));
    // Only the total row is bold; D3 on the department row has no bold element.
    QCOMPARE(book.font(QStringLiteral("D4")).elementsByTagName(QStringLiteral("b")).size(), 1);
    QCOMPARE(book.font(QStringLiteral("D3")).elementsByTagName(QStringLiteral("b")).size(), 0);
    QCOMPARE(book.value(QStringLiteral("A6")), summary.verdict);
    const QDomElement pane = book.xml(QStringLiteral("xl/worksheets/sheet1.xml"))
                                 .elementsByTagName(QStringLiteral("pane"))
                                 .item(0)
                                 .toElement();
    QCOMPARE(pane.attribute(QStringLiteral("state")), QStringLiteral("frozen"));
    // The frozen pane splits after the two columns number and name and after the one title row.
    QCOMPARE(pane.attribute(QStringLiteral("xSplit")), QStringLiteral("2"));
    QCOMPARE(pane.attribute(QStringLiteral("ySplit")), QStringLiteral("1"));
    // The second sheet holds every column of the report.
    const QDomDocument detail = book.xml(QStringLiteral("xl/worksheets/sheet2.xml"));
    QVERIFY(!detail.isNull());
    // The detail sheet has a title row and one row per department, three rows in all.
    QCOMPARE(detail.elementsByTagName(QStringLiteral("row")).size(), 3);
    QVERIFY(QString::fromUtf8(book.xml(QStringLiteral("xl/workbook.xml")).toByteArray())
                .contains(QStringLiteral("明細")));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRunReport)
#include "tst_runreport.moc"
