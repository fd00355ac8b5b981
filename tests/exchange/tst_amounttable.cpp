/*
 * Tests the amount formatting and writing functions. Amounts are signed 64-bit counts of
 * ten-thousandths and are turned into exact texts and grouped texts. An AmountTable of titles,
 * text columns and amount rows is written to CSV and checked byte for byte. Both the CSV and the
 * sheet writer must refuse devices, folders, missing folders and a data set's SQLite file, leave
 * no file in the temporary folder, and leave an existing data file as it was.
 */
#include "exchange/AmountTable.h"
#include "exchange/ExchangeError.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace marubo::exchange;

// Exact amounts as texts and in the files of the consolidated view.
class TestAmountTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void amountTexts_data();
    void amountTexts();
    void csvFile();
    void refusedTargets_data();
    void refusedTargets();
};

void TestAmountTable::amountTexts_data() {
    // Each value is the amount times 10000, so 12345670000 is the amount 1234567.
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("zero") << qint64(0) << "0"
                          << "0";
    QTest::newRow("yen") << qint64(12345670000) << "1234567"
                         << "1,234,567";
    QTest::newRow("three digits") << qint64(9990000) << "999"
                                  << "999";
    // The grouped text puts the given marker where the minus sign goes, so -10000000 gives "-1000"
    // exact and "△1,000" grouped.
    QTest::newRow("negative") << qint64(-10000000) << "-1000"
                              << "△1,000";
    QTest::newRow("half") << qint64(-25000) << "-2.5"
                          << "△2.5";
    QTest::newRow("ten-thousandth") << qint64(1) << "0.0001"
                                    << "0.0001";
    // 12345001200 is 1234500.1200, and the zeros at the end of the fraction are dropped, giving
    // "1234500.12".
    QTest::newRow("trailing zeros") << qint64(12345001200) << "1234500.12"
                                    << "1,234,500.12";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "922337203685477.5807"
                             << "922,337,203,685,477.5807";
    // The lowest qint64 has no positive counterpart, so its text must come out without overflow as
    // "-922337203685477.5808".
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477.5808"
                              << "△922,337,203,685,477.5808";
}

void TestAmountTable::amountTexts() {
    QFETCH(qint64, tenThousandths);
    QFETCH(QString, exact);
    QFETCH(QString, grouped);
    QCOMPARE(exactAmountText(tenThousandths), exact);
    QCOMPARE(groupedAmountText(tenThousandths, QStringLiteral("△")), grouped);
}

void TestAmountTable::csvFile() {
    QTemporaryDir dir;
    AmountTable table;
    table.titles = QStringList{"科目コード", "科目名", "1:一課,本部", "合計"};
    // The first two titles belong to text columns. Each Row gives those texts first and then one
    // amount per remaining title, in ten-thousandths.
    table.textColumns = 2;
    // -15000 is written as -1.5. The quotes inside the name must be doubled and the value quoted.
    table.rows << AmountTable::Row{{"1110", "現金 \"手元\""}, {-15000, -15000}}
               << AmountTable::Row{{"合計", ""}, {-15000, -15000}};
    const QString path = dir.filePath("t.csv");
    writeAmountCsv(table, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A UTF-8 byte order mark, CR LF line ends, the title with a comma quoted, and amounts in
    // exact form without grouping.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF") +
                                 QStringLiteral("科目コード,科目名,\"1:一課,本部\",合計\r\n"
                                                "1110,\"現金 \"\"手元\"\"\",-1.5,-1.5\r\n"
                                                "合計,,-1.5,-1.5\r\n")
                                     .toUtf8());
}

void TestAmountTable::refusedTargets_data() {
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("csv into a device") << false << "/dev/null" << kCannotCreateCsv;
    QTest::newRow("csv into a folder") << false << "." << kCannotCreateCsv;
    QTest::newRow("sheet into a device") << true << "/dev/null" << kSheetFailed;
    QTest::newRow("sheet where no folder is") << true << "no/such/x.xlsx" << kSheetFailed;
    QTest::newRow("csv onto a data set's file") << false << "A/tables.sqlite" << kCannotCreateCsv;
    QTest::newRow("sheet onto a data set's file") << true << "A/tables.sqlite" << kSheetFailed;
}

void TestAmountTable::refusedTargets() {
    QFETCH(bool, sheet);
    QFETCH(QString, target);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Absolute targets such as /dev/null are used as they are, and the others are placed under the
    // temporary folder.
    const QString path = target.startsWith(u'/') ? target : dir.filePath(target);
    QByteArray books;
    // For the "A/tables.sqlite" rows, a real SQLite file with a Head table is made inside folder
    // A.
    if (target.startsWith(u'A')) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("A")));
        marubo::store::SqliteDb data(path, true, 0);
        data.exec(QStringLiteral("CREATE TABLE Head (PassWord VARCHAR(20))"));
    }
    // The data file's bytes are kept so the end of the test can prove that the refused write left
    // them unchanged.
    if (QFile file(path); target.startsWith(u'A') && file.open(QIODevice::ReadOnly))
        books = file.readAll();
    // Whether the target existed beforehand decides which form the refusal message must take.
    const bool there = QFileInfo::exists(path);
    AmountTable table;
    table.titles = QStringList{"科目コード", "合計"};
    table.textColumns = 1;
    table.rows << AmountTable::Row{{"1110"}, {10000}};
    try {
        if (sheet)
            writeAmountSheet(table, path);
        else
            writeAmountCsv(table, path);
        // Reaching this line means the writer accepted a target it must refuse.
        QFAIL("written");
    } catch (const ExchangeError& error) {
        // What is there is named; a place that takes no file is simply none.
        if (there)
            QVERIFY2(error.message().startsWith(message + u'\n') &&
                         error.message().contains(QStringLiteral("」は")),
                     qPrintable(error.message()));
        else
            QCOMPARE(error.message(), message);
    }
    // No file, hidden or not, may remain in the temporary folder after a refusal, such as a
    // partial output.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (!books.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), books);
    }
}

QTEST_GUILESS_MAIN(TestAmountTable)
#include "tst_amounttable.moc"
