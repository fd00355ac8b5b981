#include "RunHarness.h"

#include "merge/RunReport.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QtTest>

using namespace marubo;
using namespace marubo::test;

namespace {

QVariant valueOf(const RunReport& report, int row, const QString& column) {
    const qsizetype c = report.columns.indexOf(column);
    if (c < 0)
        qFatal("no column %s", qPrintable(column));
    return report.rows[row][c];
}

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
        b = bLevel(h.folder, "B", 2,
                   {line(1, 1, 1, 10), line(2, 1, 2, 20.5), line(3, 1, 0, 1000.5)});
        putRows(b, "anbunwari", {{{"kamoku_CD", "5110"}, {"比率1", 600}, {"比率2", 400}}});
        putRows(b, "Mkamoku",
                {{{"B_ID", 0}, {"code", "1110"}},
                 {{"B_ID", 0}, {"code", "5110"}},
                 {{"B_ID", 1}, {"code", "1110"}, {"当初予算", 100}, {"前年実績", 7}, {"借方", 9}},
                 {{"B_ID", 2}, {"code", "1110"}, {"当初予算", 250.25}},
                 {{"B_ID", 2}, {"code", "9990"}, {"当初予算", 5000}}}); // not in the list
        putRows(b, "hojokamoku", {{{"kamoku_CD", "1110"}, {"hojo_CD", "001"}}});
        putRows(b, "Mhojokamoku",
                {{{"B_ID", 1}, {"kamoku_CD", "1110"}, {"hojo_CD", "001"}, {"期首繰越", 30}}});
        a = makeALevel(h.folder, "A", kPassWord, {{"一課,本部", ""}, {"二課", b}});
        h.open(a);
    }
};

} // namespace

class TestRunReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void totalsProveTheALevel();
    void keptWithTheRecord();
    void csvFile();
};

void TestRunReport::totalsProveTheALevel() {
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    const RunReport report = f.h.run->report();
    QCOMPARE(report.rows.size(), 2);
    QCOMPARE(valueOf(report, 0, "結果").toString(),
             QStringLiteral("スキップ（フォルダの指定がない）"));
    QVERIFY(valueOf(report, 0, "追加行数").isNull());

    QCOMPARE(valueOf(report, 1, "部門番号").toLongLong(), 2);
    QCOMPARE(valueOf(report, 1, "結果").toString(), QStringLiteral("併合"));
    QCOMPARE(valueOf(report, 1, "集計行数").toLongLong(), 4); // two own lines, two shares
    QCOMPARE(valueOf(report, 1, "追加行数").toLongLong(), 3);
    QCOMPARE(valueOf(report, 1, "合算行数").toLongLong(), 1);
    QCOMPARE(valueOf(report, 1, "借方元金額").toDouble(), 1031.0); // 10 + 20.5 + 600.5 + 400
    // What the report says was written is what the A level holds.
    const double written = sumOf(f.a, "SELECT total(Lkingaku) FROM denpyou1 WHERE FlgT = 2");
    QCOMPARE(valueOf(report, 1, "借方書込金額").toDouble(), written);
    QCOMPARE(written, 1030.5); // the fold rounded 600.5 to 600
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

void TestRunReport::keptWithTheRecord() {
    Fixture f;
    QCOMPARE(f.h.merge(), MergeRun::Outcome::Completed);
    QVERIFY(f.h.run->record());
    const RunReport kept = readReportTable(f.h.run->record()->folder);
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
    writeReportCsv(f.h.run->report(), file);
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // the titles, two departments, the end of the last line
    QVERIFY(lines[0].startsWith(QStringLiteral("部門番号,部門名,フォルダ,結果,集計行数,")));
    QVERIFY2(lines[1].startsWith(QStringLiteral("1,\"一課,本部\",,スキップ")),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].contains(
                 QStringLiteral(",併合,4,3,1,0,0,0,0,0,1031,1031,1030.5,1030.5,-0.5,-0.5,")),
             qPrintable(lines[2]));
    QCOMPARE(lines[1].count(u','), lines[0].count(u',') + 1); // one comma is inside quotes
}

QTEST_GUILESS_MAIN(TestRunReport)
#include "tst_runreport.moc"
