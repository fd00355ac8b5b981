/*
 * Tests the consolidated summary over a small A level from the summary fixture. summarize, one
 * measure at a time and all together, must write the fixture's CSV line for line. linesBehind must
 * reproduce every cell, row total, column total and the grand total. Further cases cover rows
 * without an account code and values that are refused with messages naming table, column and
 * record. They also cover folders that are not A levels, reading without changing the file, and
 * cancelling from the progress callback. Each test builds its own TestFolder, so no state is
 * shared between tests.
 */
#include "support/SummaryFixture.h"

#include "merge/ALevelBooks.h"
#include "merge/ConsolidatedSums.h"
#include "merge/LinesBehind.h"
#include "merge/SummaryOutput.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace marubo;
using namespace marubo::test;

namespace {

// The summary as the CSV file writes it, line by line.
QStringList csvLines(const Summary& summary, const QString& folder) {
    // Each call writes summary.csv into the given folder, overwriting the one before.
    const QString file = folder + QStringLiteral("/summary.csv");
    exchange::writeAmountCsv(summaryTable(summary), file);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    // The file must start with a UTF-8 byte-order mark. Otherwise a single marker line is
    // returned, so the comparison fails with a readable difference.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("no byte-order mark")};
    // Lines end in CRLF. The empty piece after the final line break is dropped below.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Returns the message of a UserError, or an empty string when the work succeeds. Any other
// exception passes through.
QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const UserError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// The consolidated view's sums and the lines behind them, on a small A level.
class TestConsolidated : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sums_data();
    void sums();
    void linesAddUpToEveryCell();
    void linesOfOneCell();
    void rowWithoutAccountCode();
    void everyMeasureListsTheSameAccounts();
    void refusedValues_data();
    void refusedValues();
    void notAnALevel_data();
    void notAnALevel();
    void onlyReads();
    void cancel();
};

void TestConsolidated::sums_data() {
    QTest::addColumn<QString>("measure");
    for (SummaryMeasure measure : summaryMeasures())
        QTest::newRow(qPrintable(measureName(measure))) << measureName(measure);
}

void TestConsolidated::sums() {
    QFETCH(QString, measure);
    const QStringList csv = summaryCsvOfFixture(measure);
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    ALevelBooks books(a);
    const Summary summary = summarize(books, *measureNamed(measure));
    QCOMPARE(csvLines(summary, folder.path()), csv);
    // All measures at once give the same as each on its own.
    const QList<Summary> all = summarize(books, summaryMeasures());
    // The summary for this measure is picked from the list by its index in summaryMeasures().
    QCOMPARE(csvLines(all[summaryMeasures().indexOf(*measureNamed(measure))], folder.path()), csv);
}

void TestConsolidated::linesAddUpToEveryCell() {
    TestFolder folder;
    ALevelBooks books(makeSummaryALevel(folder));
    for (SummaryMeasure measure :
         {SummaryMeasure::Debit, SummaryMeasure::Credit, SummaryMeasure::Difference}) {
        const Summary summary = summarize(books, measure);
        for (qsizetype a = 0; a < summary.accounts.size(); ++a) {
            // The fields are measure, whether the account has a code, the code, and the department
            // number. An empty number means the 合計 column.
            FigureCell figure{measure, summary.accounts[a].hasCode, summary.accounts[a].code, {}};
            for (qsizetype c = 0; c < summary.columns.size(); ++c) {
                figure.number = summary.columns[c].number;
                QCOMPARE(linesBehind(books, figure).sum, summary.cell(a, c));
            }
            figure.number.reset(); // the 合計 column
            QCOMPARE(linesBehind(books, figure).sum, summary.rowTotals[size_t(a)]);
        }
        // The 合計 row: every line of a department, or of all of them.
        FigureCell totalRow{measure, true, {}, {}, true};
        QCOMPARE(linesBehind(books, totalRow).sum, summary.total);
        for (qsizetype c = 0; c < summary.columns.size(); ++c) {
            totalRow.number = summary.columns[c].number;
            QCOMPARE(linesBehind(books, totalRow).sum, summary.columnTotals[size_t(c)]);
        }
    }
}

void TestConsolidated::linesOfOneCell() {
    TestFolder folder;
    ALevelBooks books(makeSummaryALevel(folder));
    // Debit of account 5110 in department 1. The sum is 1025005000 ten-thousandths, that is
    // 1000000000 from 10001/1 plus 25005000 from 10001/2.
    const LinesOfFigure debit =
        linesBehind(books, {SummaryMeasure::Debit, true, QStringLiteral("5110"), 1});
    QCOMPARE(debit.lines.size(), 2);
    QCOMPARE(debit.lines[0].voucher, 10001);
    QCOMPARE(debit.lines[1].line, 2);
    QCOMPARE(debit.lines[1].debit, 25005000);
    QCOMPARE(debit.lines[1].text1, QStringLiteral("端数"));
    QCOMPARE(debit.sum, 1025005000);
    // From a line, its department's folder.
    QCOMPARE(books.department(debit.lines[0].number).folder, QStringLiteral("/data/B01"));
    QCOMPARE(books.department(0).name, QStringLiteral("A階層"));
    // Department 7 is not in the books, so it is reported as not listed.
    QVERIFY(!books.department(7).listed);

    // 差引: a line on either side counts its debit less its credit.
    const LinesOfFigure both =
        linesBehind(books, {SummaryMeasure::Difference, true, QStringLiteral("1110"), {}});
    QStringList seen;
    for (const LineBehind& line : both.lines)
        seen << QStringLiteral("%1/%2 %3 %4")
                    .arg(line.voucher)
                    .arg(line.line)
                    .arg(line.counted)
                    .arg(line.date);
    // Only 10002/1 is a debit on 1110, so it counts positive. Every other line is a credit and
    // counts its amount negated.
    QCOMPARE(seen, (QStringList{"10001/1 -1000000000 2017-04-10", "10001/2 -25005000 2017-04-10",
                                "10002/1 3000000000 2017-04-20", "20001/1 -800000000 2017-05-01",
                                "20002/1 -12000000 2017-05-02", "20002/2 -7000000 2017-05-02",
                                "1/1 500000000 2017-06-01"}));
    QCOMPARE(both.lines[2].debitSubCode, QStringLiteral("001"));
    QCOMPARE(both.count, 7);
    // Kept or not, every line is counted and summed.
    const LinesOfFigure first =
        linesBehind(books, {SummaryMeasure::Difference, true, QStringLiteral("1110"), {}}, 2);
    QCOMPARE(first.lines.size(), 2);
    QCOMPARE(first.count, 7);
    QCOMPARE(first.sum, both.sum);
    QCOMPARE(books.subAccountNames().value({"1110", "001"}), QStringLiteral("本店"));
    // Master figures have no lines behind them.
    QVERIFY(errorOf([&] {
                linesBehind(books, {SummaryMeasure::Budget, true, QStringLiteral("4110"), 1});
            }).contains(QStringLiteral("伝票明細はありません")));
}

void TestConsolidated::rowWithoutAccountCode() {
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    // A line with a null debit code and 333 on each side: 333 units give 3330000 ten-thousandths
    // in the first row, which has no code.
    putRows(a, "denpyou1", {voucherLine(10003, 1, "2017-04-30", QVariant(), "1110", 333, 333, 1)});
    ALevelBooks books(a);
    const Summary debit = summarize(books, SummaryMeasure::Debit);
    QVERIFY(!debit.accounts.first().hasCode);
    QCOMPARE(debit.accounts.first().name, QStringLiteral("（科目コードなし）"));
    QCOMPARE(debit.cell(0, debit.columnOf(1)), 3330000);
    const LinesOfFigure lines = linesBehind(books, {SummaryMeasure::Debit, false, {}, 1});
    QCOMPARE(lines.lines.size(), 1);
    QCOMPARE(lines.sum, 3330000);
    // Lines without a code whose amounts are zero (20003/1) make no row.
    QVERIFY(summarize(books, SummaryMeasure::Credit).accounts.first().hasCode);

    // Master rows without a code (empty or NULL) add to that same one row.
    TestFolder::sql(a, {"INSERT INTO Mkamoku (B_ID, code, \"科目名\", \"予算\") "
                        "VALUES (1, '', '空', 70), (1, NULL, NULL, 7)"});
    ALevelBooks reread(a);
    const Summary budget = summarize(reread, SummaryMeasure::Budget);
    QCOMPARE(budget.accounts.size(), 6);
    QVERIFY(!budget.accounts.first().hasCode);
    QCOMPARE(budget.cell(0, budget.columnOf(1)), 770000);
    for (qsizetype row = 1; row < budget.accounts.size(); ++row)
        QVERIFY(!budget.accounts[row].code.isEmpty());
}

void TestConsolidated::everyMeasureListsTheSameAccounts() {
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    // 9980 is named by one debit line only, and by no master.
    putRows(a, "denpyou1", {voucherLine(20004, 1, "2017-05-04", "9980", "1110", 5, 5, 2)});
    ALevelBooks books(a);
    const auto codesOf = [](const Summary& summary) {
        QStringList codes;
        for (const SummaryAccount& account : summary.accounts)
            codes << account.code;
        return codes;
    };
    const QStringList expected{"1110", "4110", "5110", "6001", "9980", "9990"};
    for (SummaryMeasure measure : summaryMeasures()) {
        QCOMPARE(codesOf(summarize(books, measure)), expected);
        const Summary figures =
            summarize(books, summaryMeasures())[summaryMeasures().indexOf(measure)];
        QCOMPARE(codesOf(figures), expected);
    }
    const Summary credit = summarize(books, SummaryMeasure::Credit);
    const qsizetype row = codesOf(credit).indexOf("9980");
    QCOMPARE(credit.rowTotals[size_t(row)], 0);
    const Summary debit = summarize(books, SummaryMeasure::Debit);
    QCOMPARE(debit.cell(codesOf(debit).indexOf("9980"), debit.columnOf(2)), 50000);
}

void TestConsolidated::refusedValues_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("measure");
    QTest::addColumn<QStringList>("message");
    // The measures that fail when all are summarized through summarizeEach.
    QTest::addColumn<QStringList>("failing"); // of all measures at once
    QTest::newRow("text amount") << "UPDATE denpyou1 SET Lkingaku = 'abc' WHERE SNo = 20001"
                                 << "借方"
                                 << QStringList{"denpyou1", "Lkingaku", "金額", "伝票番号 20001",
                                                "abc"}
                                 << QStringList{"借方", "差引"};
    QTest::newRow("amount with a separator")
        << "UPDATE denpyou1 SET Lkingaku = '1,000' WHERE SNo = 20001"
        << "借方" << QStringList{"Lkingaku", "1,000"} << QStringList{"借方", "差引"};
    QTest::newRow("fraction of a department")
        << "UPDATE denpyou1 SET FlgT = 1.5 WHERE SNo = 10002"
        << "貸方" << QStringList{"FlgT", "部門番号", "伝票番号 10002"}
        << QStringList{"借方", "貸方", "差引"};
    // The amount converts on its own, but the account's debit sum must be refused as out of range,
    // naming account 5110.
    QTest::newRow("sum out of range")
        << "UPDATE denpyou1 SET Lkingaku = 900000000000000 WHERE SNo = 10001"
        << "借方" << QStringList{"借方の合計", "範囲", "科目 5110"} << QStringList{"借方", "差引"};
    QTest::newRow("credit sum out of range")
        << "UPDATE denpyou1 SET Rkingaku = 900000000000000 WHERE SNo = 10001"
        << "貸方" << QStringList{"貸方の合計", "科目 1110"} << QStringList{"貸方", "差引"};
    // 1e300 cannot be held as ten-thousandths, so the amount itself is refused.
    QTest::newRow("amount out of range")
        << "UPDATE denpyou1 SET Rkingaku = 1e300 WHERE SNo = 1"
        << "差引" << QStringList{"Rkingaku", "金額", "伝票番号 1"} << QStringList{"貸方", "差引"};
    QTest::newRow("master amount")
        << "UPDATE Mkamoku SET \"予算\" = 'x' WHERE B_ID = 2 AND code = '4110'"
        << "予算" << QStringList{"Mkamoku", "予算", "B_ID 2", "科目コード 4110"}
        << QStringList{"予算"};
    QTest::newRow("master department") << "UPDATE Mkamoku SET B_ID = 'x' WHERE code = '6001'"
                                       << "期首繰越" << QStringList{"B_ID", "科目コード 6001"}
                                       << QStringList{"期首繰越", "予算", "前年実績"};
    // Without the 前年実績 column only that measure fails, with a message naming 古い版.
    QTest::newRow("no 前年実績") << "ALTER TABLE Mkamoku DROP COLUMN \"前年実績\""
                                 << "前年実績" << QStringList{"前年実績", "古い版"}
                                 << QStringList{"前年実績"};
}

void TestConsolidated::refusedValues() {
    QFETCH(QString, sql);
    QFETCH(QString, measure);
    QFETCH(QStringList, message);
    QFETCH(QStringList, failing);
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    TestFolder::sql(a, {sql});
    ALevelBooks books(a);
    const QString error = errorOf([&] { summarize(books, *measureNamed(measure)); });
    for (const QString& part : message)
        QVERIFY2(error.contains(part), qPrintable(error));
    // All measures at once: the value fails only the measures that read it;
    // the others keep their figures.
    QStringList failed;
    // Each outcome holds a summary or nothing. Measures that succeed must still match the fixture,
    // unaffected by the bad value.
    for (const SummaryOutcome& outcome : summarizeEach(books, summaryMeasures())) {
        const QString name = measureName(outcome.measure);
        if (outcome.summary)
            QCOMPARE(csvLines(*outcome.summary, folder.path()), summaryCsvOfFixture(name));
        else
            failed << name;
    }
    QCOMPARE(failed, failing);
}

void TestConsolidated::notAnALevel_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "missing"
                                    << "A階層のフォルダ";
    QTest::newRow("empty folder") << "empty"
                                  << "A階層のデータがありません";
    QTest::newRow("other tables") << "other"
                                  << "denpyou1 テーブルがありません";
    QTest::newRow("write left unfinished") << "unfinished"
                                           << "途中で終わった書き込みの記録";
}

void TestConsolidated::notAnALevel() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestFolder folder;
    // The missing case uses the path /none, which is never created.
    QString path = folder.path() + QStringLiteral("/none");
    if (kind == u"empty")
        path = folder.sub("empty");
    if (kind == u"other") {
        path = folder.sub("other");
        TestFolder::sql(path, {"CREATE TABLE x (a)"});
    }
    if (kind == u"unfinished") {
        // A copy of an A level and its journal taken in the middle of a write:
        // the journal must be played back, which a reader may not do.
        const QString a = makeSummaryALevel(folder);
        path = folder.sub("unfinished");
        store::SqliteDb writer(store::tablesFilePath(a), false, 1000);
        // A one-page cache makes SQLite spill changed pages into the database file before commit.
        // The copy then holds a partly written file and a journal that still has to be played
        // back.
        writer.exec("PRAGMA cache_size=1");
        writer.exec("BEGIN");
        // 5000 rows are enough to overflow that cache.
        writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "5000) INSERT INTO denpyou1 (SNo, Sub_No, FlgT) SELECT 90000 + i, 1, 0 FROM n");
        // The copies are taken while the transaction is still open. The rollback afterwards leaves
        // the original A level intact.
        for (const QString& file : {store::tablesFileName(), store::tablesFileName() + "-journal"})
            QVERIFY(QFile::copy(QDir(a).filePath(file), QDir(path).filePath(file)));
        writer.exec("ROLLBACK");
    }
    const QString error = errorOf([&] { ALevelBooks books(path); });
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestConsolidated::onlyReads() {
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    const QString file = store::tablesFilePath(a);
    const QByteArray before = fileHash(file);
    {
        // The file and the folder are both read-only while the books are in use, so writing data
        // or creating a journal would fail.
        ReadOnlyGuard readOnlyFile(file);
        ReadOnlyGuard readOnlyFolder(a);
        ALevelBooks books(a);
        QCOMPARE(summarize(books, summaryMeasures()).size(), 6);
        linesBehind(books, {SummaryMeasure::Difference, true, QStringLiteral("1110"), {}});
        QVERIFY(errorOf([&] {
                    books.db().exec("CREATE INDEX x ON denpyou1 (Lcode)");
                }).contains(QStringLiteral("読み取り専用")));
    }
    // The bytes must be unchanged, and no journal may be left behind.
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
}

void TestConsolidated::cancel() {
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    QStringList rows;
    // 70000 extra lines on top of the fixture's 9 give the 70009 rows seen below.
    for (int i = 0; i < 70000; ++i)
        rows << QStringLiteral("(%1, 1, '2017-04-01', '5110', '1110', 1, 1, 1)").arg(30000 + i);
    TestFolder::sql(a, {"INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, "
                        "Rkingaku, FlgT) VALUES " +
                        rows.join(u',')});
    ALevelBooks books(a);
    QList<qint64> reported;
    // The callback returns false, which cancels the summary at its first progress report.
    const auto stop = [&](qint64 done, qint64 estimate) {
        reported << done << estimate;
        return false;
    };
    QVERIFY_THROWS_EXCEPTION(SummaryCancelled, summarize(books, SummaryMeasure::Debit, stop));
    // The first report comes at 65536 rows done, with an estimate of 70009.
    QCOMPARE(reported, (QList<qint64>{65536, 70009}));
    // The snapshot ended with the pass: the books can be read again.
    QCOMPARE(summarize(books, SummaryMeasure::Debit).rowsRead, 70009);
}

QTEST_GUILESS_MAIN(TestConsolidated)
#include "tst_consolidated.moc"
