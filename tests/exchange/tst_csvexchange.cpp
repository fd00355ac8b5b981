/*
 * Tests CSV export and import between a file and a store::Table over a temporary data set.
 * Exchange makes table X with seven typed fields, maps each field to an exchange column titled
 * with its name, writes CSV files, appends rows and reads the rows back through a session of its
 * own. Reports collects the titles the import does not know and the messages of refused lines. The
 * import helper folds the count into one number that is negative when the import was cancelled.
 * StepProgress runs a callback at a chosen line so a test can look into the file, cancel or throw
 * partway through.
 */
#include "support/TestFolder.h"

#include "exchange/CsvEncoding.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "exchange/ExchangeError.h"
#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/FileConnection.h"
#include "store/Session.h"
#include "store/Sqlite.h"
#include "store/Table.h"
#include "store/Transaction.h"
#include "util/Abort.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

using namespace marubo;
using namespace marubo::exchange;
using marubo::test::TestFolder;

namespace {

// Table X of a data set, its fields the columns of the exchange, titled with
// their names.
struct Exchange {
    TestFolder folder;
    // The data set folder "data" inside the test folder; file is the CSV path beside it.
    QString dir = folder.sub(QStringLiteral("data"));
    QString file = QDir(folder.path()).filePath(QStringLiteral("x.csv"));
    store::Session session;
    store::Table table{session};
    QList<ExchangeColumn> columns;

    Exchange() {
        // Table X must be in the data set before table.open(). "code" is the primary key, so a
        // repeated code is refused on insert.
        TestFolder::sql(
            dir, {QStringLiteral("CREATE TABLE \"X\" (\"code\" INTEGER, \"name\" VARCHAR(10), "
                                 "\"amount\" MONEY, \"d\" DATE, \"memo\" VARCHAR(200), "
                                 "\"small\" SMALLINT, \"flag\" BOOLEAN, PRIMARY KEY (\"code\"))")});
        table.setDatabaseName(dir);
        table.setTableName(QStringLiteral("X"));
        table.open();
        const QStringList names = table.fieldNames();
        // Each ExchangeColumn is the field index, the title and the field name; here the title and
        // the field name are the same.
        for (qsizetype i = 0; i < names.size(); ++i)
            columns << ExchangeColumn{i, names[i], names[i]};
    }

    // Rows as "code|name|amount|d|memo|small|flag", in key order.
    QStringList rows() {
        // Reads through a separate session and table, so rows() does not move x.table's position
        // and shows what that session finds in the data set.
        store::Session reading;
        store::Table reader(reading, dir, QStringLiteral("X"));
        reader.open();
        QStringList lines;
        for (; !reader.eof(); reader.next()) {
            QStringList values;
            for (qsizetype i = 0; i < reader.fieldCount(); ++i)
                values << reader.field(i).asString();
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
    void empty() {
        // The table is reopened after it is emptied, before the import writes into it again.
        table.emptyTable();
        table.close();
        table.open();
    }
    void writeFile(const QByteArray& bytes) const {
        QFile out(file);
        // QVERIFY returns from this void helper on failure, so nothing is written when the file
        // cannot be opened.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    void writeLines(const QStringList& lines) const { writeFile(encodeCsvFile(lines)); }
    void append(const QVariantList& values) {
        // Fields after the given values stay null, so append({6, "old"}) reads back as
        // "6|old|||||".
        table.append();
        for (qsizetype i = 0; i < values.size(); ++i)
            table.field(i).setValue(values[i]);
        table.post();
    }
};

struct Reports : ImportReports {
    QStringList unknown;
    QStringList lines;
    void unknownColumn(const QString& title) override { unknown << title; }
    void refusedLine(qint64, const QString& message) override { lines << message; }
};

// Progress that runs a step after a given number of lines, and may cancel there.
struct StepProgress : Progress {
    qint64 at = -1;
    bool cancel = false;
    std::function<void()> step;
    bool advance(qint64 done) override {
        // Every line except `at` continues. At `at` the step runs first, and false, which asks for
        // a cancel, is returned only when cancel is set.
        if (done != at)
            return true;
        if (step)
            step();
        return !cancel;
    }
};

qint64 import(Exchange& x, Reports& reports, Progress& progress) {
    ImportCount count;
    importCsv(x.table, x.file, x.columns, progress, reports, count);
    // A cancel after 4 stored rows gives -4, so a single comparison checks both the count and the
    // cancel.
    return count.cancelled ? -count.stored : count.stored;
}

qint64 import(Exchange& x, Reports& reports) {
    Progress none;
    return import(x, reports, none);
}

QString refusedValue(int line, const QString& field, const QString& value, const QString& why) {
    // arg(line) fills %1, and the three-string arg fills %2, %3 and %4 in order.
    return QStringLiteral("ＣＳＶ（%1行目）を読み込みできません。項目「%2」の値「%3」は%4。")
        .arg(line)
        .arg(field, value, why);
}

} // namespace

// CSV export and import over a data set, without widgets.
class TestCsvExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void refusedValues_data();
    void refusedValues();
    void displayedNumbers_data();
    void displayedNumbers();
    void unbalancedQuote_data();
    void unbalancedQuote();
    void titlesOfTheGrid();
    void refusedLines();
    void oneTransaction();
    void committedWhateverTheEnd_data();
    void committedWhateverTheEnd();
    void insideTheCallersTransaction();
    void noTitleLine();
    void exportOntoSpecialFiles_data();
    void exportOntoSpecialFiles();
    void failedExportKeepsTheEarlierFile();
};

void TestCsvExchange::roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("amountFormat");
    // An empty amountFormat leaves the amount field's display format as it is.
    QTest::newRow("plain") << "本部"
                           << "" << QVariant(100.0) << "";
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"\"" << QVariant(-1.5) << "";
    QTest::newRow("a lone quote") << "\""
                                  << "5\" disk" << QVariant() << "";
    QTest::newRow("commas") << "a, b"
                            << "," << QVariant(0.0) << "";
    QTest::newRow("blanks at the ends") << " 前後 "
                                        << "  " << QVariant(1.0) << "";
    QTest::newRow("tab inside") << "a\tb"
                                << "\t" << QVariant(2.0) << "";
    // CR, LF and CR LF inside values must survive quoting and come back unchanged.
    QTest::newRow("line breaks inside") << "a\r\nb"
                                        << "1\n2\r3\r\n"
                                        << QVariant(3.0) << "";
    QTest::newRow("marker-like text") << "x"
                                      << "!#$%&()=~|" << QVariant(4.0) << "";
    QTest::newRow("ten characters, the most the field holds") << "１２３４５６７８９０"
                                                              << "x" << QVariant(5.0) << "";
    QTest::newRow("amount with thousands") << "a"
                                           << "" << QVariant(1234567.5) << "#,##0.0";
    QTest::newRow("negative amount with thousands") << "a"
                                                    << "" << QVariant(-2500.5) << "#,##0.00";
}

void TestCsvExchange::roundTrip() {
    QFETCH(QString, name);
    QFETCH(QString, memo);
    QFETCH(QVariant, amount);
    QFETCH(QString, amountFormat);
    Exchange x;
    x.append({1, name, amount, QDate(2018, 3, 31), memo, -7, true});
    // The second row has a null date and the largest SMALLINT, 32767.
    x.append({2, QStringLiteral("次"), 10.5, QVariant(), QStringLiteral("後の行"), 32767, false});
    // With a format such as "#,##0.0", the export writes grouped amounts, and the import must read
    // them back to the same number.
    x.table.setDisplayFormat(QStringLiteral("amount"), amountFormat);
    const QStringList before = x.rows();
    ExportCount exported;
    Progress none;
    // Exported with tab separators to x.file; the import after it must find the same rows.
    exportCsv(x.table, x.columns, {x.file, QStringLiteral("\t"), true}, none, exported);
    // Three lines: the title line and the two rows.
    QCOMPARE(exported.lines, qint64(3));
    x.empty();
    Reports reports;
    QCOMPARE(import(x, reports), qint64(2));
    QCOMPARE(x.rows(), before);
    QVERIFY(reports.lines.isEmpty());
    QVERIFY(reports.unknown.isEmpty());
}

void TestCsvExchange::refusedValues_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("report");
    QTest::newRow("text in a number")
        << "1\ta\tabc" << refusedValue(2, "amount", "abc", "数値として入れられません");
    QTest::newRow("text in a whole number")
        << "x1\ta" << refusedValue(2, "code", "x1", "整数として入れられません");
    QTest::newRow("an impossible date")
        << "1\ta\t\t2018/02/30" << refusedValue(2, "d", "2018/02/30", "日付として入れられません");
    // "name" is VARCHAR(10), and the value has 11 characters.
    QTest::newRow("text longer than the field")
        << "1\t12345678901" << refusedValue(2, "name", "12345678901", "10文字を超えています");
    // 40000 is above the SMALLINT limit of 32767.
    QTest::newRow("out of a small number's range")
        << "1\ta\t\t\t\t40000" << refusedValue(2, "small", "40000", "整数として入れられません");
    QTest::newRow("no truth value")
        << "1\ta\t\t\t\t\tmaybe" << refusedValue(2, "flag", "maybe", "真偽値として入れられません");
    // The 51-character value is shortened in the report to its first 40 characters and an
    // ellipsis.
    QTest::newRow("a long value is cut in the report")
        << "1\ta\t" + QString(50, QLatin1Char('9')) + "x"
        << refusedValue(2, "amount", QString(40, QLatin1Char('9')) + "…",
                        "数値として入れられません");
}

void TestCsvExchange::refusedValues() {
    QFETCH(QString, line);
    QFETCH(QString, report);
    Exchange x;
    x.writeLines({"code\tname\tamount\td\tmemo\tsmall\tflag", line, "2\tnext"});
    Reports reports;
    // The line is reported and not stored; the next one is.
    QCOMPARE(import(x, reports), qint64(1));
    QCOMPARE(reports.lines, QStringList{report});
    QCOMPARE(x.rows(), QStringList{"2|next|||||"});
}

void TestCsvExchange::displayedNumbers_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("row");
    // With a comma separator, grouped numbers must be quoted; "1,000" is stored as 1000.
    QTest::newRow("thousands") << "1,\"1,000\""
                               << "1|1000|";
    QTest::newRow("negative with decimals") << "1,\"-2,500.5\""
                                            << "1|-2500.5|";
    QTest::newRow("full-width digits") << "１,１２３"
                                       << "1|123|";
    // Full-width minus, comma and point are read like their ASCII forms, so "－２，５００．５" is -2500.5.
    QTest::newRow("full-width sign, separators, point") << "1,－２，５００．５"
                                                        << "1|-2500.5|";
    QTest::newRow("blanks around") << "1,\" 7 \""
                                   << "1|7|";
    QTest::newRow("full-width date") << "1,,２０１８／０３／３１"
                                     << "1||2018/03/31";
}

void TestCsvExchange::displayedNumbers() {
    QFETCH(QString, line);
    QFETCH(QString, row);
    Exchange x;
    x.writeLines({"code,amount,d", line});
    Reports reports;
    QCOMPARE(import(x, reports), qint64(1));
    QVERIFY2(reports.lines.isEmpty(), qPrintable(reports.lines.join(u'\n')));
    // Fields 0, 2 and 3 of the row are code, amount and d.
    const QStringList values = x.rows().value(0).split(u'|');
    QCOMPARE(QStringList({values.value(0), values.value(2), values.value(3)}).join(u'|'), row);
}

void TestCsvExchange::unbalancedQuote_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // Lines are numbered as in the file: the title line is line 1.
    const QString nothingRead = QStringLiteral("ファイルは読み込みませんでした。");
    QTest::newRow("a quote open to the end")
        << QStringList{"code,name,memo", "1,a,b", "2,\"c,d", "3,e,f", "4,g,h"}
        << QStringLiteral("ＣＳＶ（3行目）の引用符「\"」が閉じていません。") + nothingRead;
    QTest::newRow("an inner quote not doubled")
        << QStringList{"code,name,memo", "1,a,b", "2,\"c\"d\",e", "3,f,g"}
        << QStringLiteral("ＣＳＶ（3行目）の引用符「\"」の対応が取れていません。") + nothingRead;
    QTest::newRow("a quote that takes the next lines into its value")
        << QStringList{"code,name,memo", "1,\"a,b", "2,c,d", "3,\"e\",f"}
        << QStringLiteral("ＣＳＶ（2行目）の引用符「\"」の対応が取れていません。") + nothingRead;
    QTest::newRow("a stray quote in the last line")
        << QStringList{"code,name,memo", "1,a,b", "2,c,d", "3,e\",f"}
        << QStringLiteral("ＣＳＶ（4行目）の引用符「\"」の対応が取れていません。") + nothingRead;
}

// Values after a quote that does not pair cannot be told apart: the file is
// refused whole, with the line, and nothing of it is stored.
void TestCsvExchange::unbalancedQuote() {
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    Exchange x;
    // A row that is there before the import shows that the refusal stores nothing and removes
    // nothing.
    x.append({9, QStringLiteral("before")});
    x.writeLines(lines);
    Reports reports;
    try {
        import(x, reports);
        QFAIL("imported");
    } catch (const ExchangeError& error) {
        QCOMPARE(error.message(), message);
    }
    QVERIFY(reports.lines.isEmpty());
    QCOMPARE(x.rows(), QStringList{"9|before|||||"});
}

void TestCsvExchange::titlesOfTheGrid() {
    // A title matches a field by its name or by the grid column's title, as
    // the grid's own export writes it.
    Exchange x;
    // The third column has a title but no field, so its title "備考" is reported as unknown.
    x.columns = {{0, QStringLiteral("コード"), QStringLiteral("code")},
                 {1, QStringLiteral(" 部門名 "), QStringLiteral("name")},
                 {2, QStringLiteral("備考"), QString()}}; // a column without a field
    // Titles are matched without blanks at their ends; a blank title is no column.
    x.writeLines(
        {"\"コード\"\t\"部門名\"\t\" MEMO \"\t\"備考\"\t\"無し\"\t\" \"", "1\t本部\tm\tz\tq\tr"});
    Reports reports;
    QCOMPARE(import(x, reports), qint64(1));
    QCOMPARE(x.rows(), QStringList{"1|本部|||m||"});
    // Unknown titles are reported in the order of the title line.
    QCOMPARE(reports.unknown, (QStringList{"備考", "無し"}));
}

void TestCsvExchange::refusedLines() {
    Exchange x;
    x.append({6, QStringLiteral("old")});
    x.writeLines({"code,name", "6,a", "7,b", "", "8,c"});
    Reports reports;
    // A key that is there already, and an empty line (no key): reported, not stored.
    QCOMPARE(import(x, reports), qint64(2));
    QCOMPARE(reports.lines, (QStringList{"ＣＳＶ（2行目）を読み込みできません。",
                                         "ＣＳＶ（4行目）を読み込みできません。"}));
    // The row that was there keeps "old"; the refused line did not overwrite it.
    QCOMPARE(x.rows(), (QStringList{"6|old|||||", "7|b|||||", "8|c|||||"}));
}

void TestCsvExchange::oneTransaction() {
    Exchange x;
    QStringList lines{"code,name"};
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("%1,n%1").arg(i);
    x.writeLines(lines);
    // Halfway, another connection to the file sees none of the rows yet and
    // cannot write: the import holds the file's write lock.
    StepProgress progress;
    // The step runs when the progress reaches 50.
    progress.at = 50;
    qint64 seen = -1;
    bool otherCouldWrite = true;
    progress.step = [&] {
        // A second SQLite connection to the tables file of the same data set.
        store::SqliteDb other(store::tablesFilePath(x.dir), false, 0);
        store::SqliteStatement count(other, QStringLiteral("SELECT count(*) FROM X"));
        count.step();
        seen = count.columnInt64(0);
        try {
            // BEGIN IMMEDIATE asks for the write lock and fails with EngineError while the import
            // holds it.
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            other.exec(QStringLiteral("ROLLBACK"));
        } catch (const store::EngineError&) {
            otherCouldWrite = false;
        }
    };
    Reports reports;
    QCOMPARE(import(x, reports, progress), qint64(100));
    // A count of 0 halfway shows that the import commits its rows only at the end.
    QCOMPARE(seen, qint64(0));
    QVERIFY(!otherCouldWrite);
    // The import's own transaction is closed when importCsv returns.
    QVERIFY(!x.table.fileConnection()->inTransaction());
    QCOMPARE(x.rows().size(), 100);
}

void TestCsvExchange::committedWhateverTheEnd_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<qint64>("result");
    // Each way of ending happens at progress 5. The rows stored before it remain, 4 in each case,
    // and the cancel gives -4.
    QTest::newRow("cancel") << "cancel" << qint64(-4);
    QTest::newRow("refused insert") << "refuse" << qint64(4);
    QTest::newRow("failure") << "fail" << qint64(4);
}

void TestCsvExchange::committedWhateverTheEnd() {
    QFETCH(QString, end);
    QFETCH(qint64, result);
    Exchange x;
    QStringList lines{"code,name"};
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("%1,n%1").arg(i);
    x.writeLines(lines);
    StepProgress progress;
    progress.at = 5;
    progress.cancel = end == u"cancel";
    if (end == u"refuse")
        x.table.setBeforeInsert([](store::DataSet& data) {
            if (data.recordCount() >= 4)
                throw Abort();
        });
    if (end == u"fail")
        progress.step = [] { throw ExchangeError(kCsvImportFailed); };
    Reports reports;
    ImportCount count;
    try {
        importCsv(x.table, x.file, x.columns, progress, reports, count);
        // Only the "fail" row may return from importCsv by throwing.
        QVERIFY(end != u"fail");
    } catch (const ExchangeError&) {
        QCOMPARE(end, QStringLiteral("fail"));
    }
    // The count must hold what was stored even when importCsv ended by throwing.
    QCOMPARE(count.cancelled ? -count.stored : count.stored, result);
    // The rows stored before the end are in the file for everyone.
    QVERIFY(!x.table.fileConnection()->inTransaction());
    store::SqliteDb other(store::tablesFilePath(x.dir), false, 0);
    store::SqliteStatement rows(other, QStringLiteral("SELECT count(*) FROM X"));
    rows.step();
    // Another connection counts 4 rows, so they were committed before the import ended.
    QCOMPARE(rows.columnInt64(0), qint64(4));
}

void TestCsvExchange::insideTheCallersTransaction() {
    Exchange x;
    x.writeLines({"code,name", "1,a", "2,b"});
    // Opens the data set under the alias "XX" in x.session, and the table is reopened on that
    // alias so that the import runs within database's transaction.
    store::Database database(x.session, QStringLiteral("XX"), x.dir);
    x.table.close();
    x.table.setDatabaseName(QStringLiteral("XX"));
    x.table.open();
    {
        store::Transaction transaction(database);
        Reports reports;
        QCOMPARE(import(x, reports), qint64(2));
        QVERIFY(database.inTransaction()); // left to its owner
    }                                      // rolled back
    x.table.close();
    // No rows after the rollback: the import did not commit the caller's transaction itself.
    QVERIFY(x.rows().isEmpty());
}

void TestCsvExchange::noTitleLine() {
    Exchange x;
    // Two bytes and no title line.
    x.writeFile(QByteArray("\xFF\xFE", 2));
    Reports reports;
    try {
        import(x, reports);
        QFAIL("no error");
    } catch (const ExchangeError& error) {
        QCOMPARE(error.message(), kCsvImportFailed);
    }
}

void TestCsvExchange::exportOntoSpecialFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("a FIFO") << "@fifo";
    QTest::newRow("the data set's own file") << "@data";
}

void TestCsvExchange::exportOntoSpecialFiles() {
    QFETCH(QString, path);
    Exchange x;
    x.append({1, QStringLiteral("a")});
    if (path == u"@fifo") {
        // A FIFO made in the test folder in place of the "@fifo" tag.
        path = QDir(x.folder.path()).filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path == u"@data") {
        // The data set's own tables file, which the export must not replace.
        path = store::tablesFilePath(x.dir);
    }
    const QStringList rows = x.rows();
    struct stat before {};
    // Its type, device number and inode are taken before and after the export to prove it was not
    // replaced.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    ExportCount count;
    Progress none;
    try {
        exportCsv(x.table, x.columns, {path, QStringLiteral("\t"), true}, none, count);
        QFAIL("no error");
    } catch (const ExchangeError& error) {
        QVERIFY2(error.message().startsWith(kCannotCreateCsv + u'\n'), qPrintable(error.message()));
        // The message names the refused path between corner brackets.
        QVERIFY2(error.message().contains(QStringLiteral("「%1」").arg(path)),
                 qPrintable(error.message()));
    }
    // The refusal happens before any line is written.
    QCOMPARE(count.lines, qint64(0));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(x.rows(), rows); // the data set is whole
}

void TestCsvExchange::failedExportKeepsTheEarlierFile() {
    Exchange x;
    // Two rows with numeric amounts; the update below breaks the second one.
    x.append({1, QStringLiteral("a"), 1.0});
    x.append({2, QStringLiteral("b"), 2.0});
    // An earlier file at the target, which the failed export must keep.
    x.writeFile("earlier");
    // The second row's amount is no number, so its formatted text fails.
    TestFolder::sql(x.dir, {QStringLiteral("UPDATE X SET amount = 'abc' WHERE code = 2")});
    x.table.close();
    // Reopened so that the table reads the value written directly by SQL.
    x.table.open();
    // With a display format, the amount is formatted, which fails for "abc" with EngineError.
    x.table.setDisplayFormat(QStringLiteral("amount"), QStringLiteral("#,##0"));
    ExportCount count;
    Progress none;
    QVERIFY_THROWS_EXCEPTION(
        store::EngineError,
        exportCsv(x.table, x.columns, {x.file, QStringLiteral(","), true}, none, count));
    QCOMPARE(count.lines, qint64(2)); // the title line and the first row
    QFile file(x.file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The earlier content is intact although one line had already been written, so nothing
    // replaces the target unless the export succeeds.
    QCOMPARE(file.readAll(), QByteArray("earlier"));
    QCOMPARE(x.table.recNo(), qsizetype(0)); // back on the first row
}

QTEST_APPLESS_MAIN(TestCsvExchange)
#include "tst_csvexchange.moc"
