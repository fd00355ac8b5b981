/*
 * Runs the CSV command as a child process on sample data and checks its exit code, its standard
 * output and error, and the files it writes. Each test works in its own TestFolder. The
 * data-driven tests pair argument lists with expected results. Exit 0 means success, and the
 * counts are printed on standard output. Exit 2 is an argument mistake, reported before the usage
 * text. Exit 1 is a data or file error, reported without the usage text.
 */
#include "support/SummaryFixture.h"
#include "support/TestFolder.h"

#include "sample/SampleDataSets.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QDate>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

using marubo::test::TestFolder;

namespace {

// exitCode stays -1 when the process did not exit normally. out is trimmed so counts compare as
// plain "7", while err is kept whole.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

Result csvCommand(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MARUBO_CSV_PATH), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}

// Each row's fields are joined with "|" in table order, so two tables can be compared row for row.
QStringList bumonRows(const QString& folder) {
    marubo::store::Session session;
    marubo::store::Table table(session, folder, QStringLiteral("Bumon"));
    table.open();
    QStringList rows;
    for (; !table.eof(); table.next()) {
        QStringList values;
        for (qsizetype i = 0; i < table.fieldCount(); ++i)
            values << table.field(i).asString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// The CSV exchange as its own process.
class TestCsvCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportThenImport();
    void spreadsheet();
    void summary_data();
    void summary();
    void failures_data();
    void failures();
};

void TestCsvCommand::exportThenImport() {
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.path(), {});
    const QString file = folder.path() + QStringLiteral("/bumon.csv");
    const Result exported = csvCommand({"export", sample.bLevels[0], "Bumon", file});
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(exported.out, QStringLiteral("8")); // the title line and 7 sub-departments
    const QStringList before = bumonRows(sample.bLevels[0]);
    // B level 1's Bumon is emptied first, so after the import it holds only the imported rows.
    TestFolder::sql(sample.bLevels[1], {"DELETE FROM Bumon"});
    const Result imported = csvCommand({"import", sample.bLevels[1], "Bumon", file});
    QCOMPARE(imported.exitCode, 0);
    QCOMPARE(imported.out, QStringLiteral("7"));
    // The imported rows must equal B level 0's rows, in the same order.
    QCOMPARE(bumonRows(sample.bLevels[1]), before);
}

void TestCsvCommand::spreadsheet() {
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.path(), {});
    // The default xlsx name is made in the current folder, and failures uses relative file names.
    QVERIFY(QDir::setCurrent(folder.path()));
    // Without a file: the table's name and the day, in the current folder.
    const Result result = csvCommand({"xlsx", sample.bLevels[0], "Bumon"});
    QCOMPARE(result.exitCode, 0);
    // The printed path is the full path of Bumon_ followed by today's date as yyyyMMdd.
    QCOMPARE(result.out,
             QDir(folder.path())
                 .filePath(QStringLiteral("Bumon_%1.xlsx")
                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    QVERIFY(QFileInfo(result.out).size() > 0);
    const QString chosen = QDir(folder.path()).filePath(QStringLiteral("部門.xlsx"));
    const Result named = csvCommand({"xlsx", sample.bLevels[0], "Bumon", chosen});
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.out, chosen);
    QVERIFY(QFileInfo(chosen).size() > 0);
    QCOMPARE(csvCommand({"xlsx", sample.bLevels[0], "nosuch"}).exitCode, 1);
}

// The measure is given three ways: not at all (借方 by default), as "--measure 予算" after the file,
// and as "--measure=貸方" before the folder. "7" counts the header, five accounts and the totals
// line.
void TestCsvCommand::summary_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("measure");
    QTest::newRow("借方 by default") << QStringList{} << "7"
                                     << "借方";
    QTest::newRow("予算") << QStringList{"--measure", "予算"} << "7"
                          << "予算";
    QTest::newRow("貸方, the option first") << QStringList{"--measure=貸方"} << "7"
                                            << "貸方";
}

// marubo-csv summary: the consolidated view of an A level as a CSV file.
void TestCsvCommand::summary() {
    QFETCH(QStringList, options);
    QFETCH(QString, lines);
    QFETCH(QString, measure);
    const QStringList csv = marubo::test::summaryCsvOfFixture(measure);
    TestFolder folder;
    const QString a = marubo::test::makeSummaryALevel(folder);
    const QString file = folder.path() + QStringLiteral("/集計.csv");
    QStringList arguments{"summary"};
    // The "=" form goes before the folder and file and the others after, so both option positions
    // are exercised.
    if (options.value(0).startsWith(u"--measure="))
        arguments << options << a << file;
    else
        arguments << a << file << options;
    const Result result = csvCommand(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, lines);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The file starts with a UTF-8 byte order mark and every line, the last included, ends in
    // CRLF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), csv.join(QStringLiteral("\r\n")) + "\r\n");
}

// error only needs to appear somewhere within standard error.
void TestCsvCommand::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // A mistake in the arguments is named before the help.
    QTest::newRow("no arguments") << QStringList{} << 2
                                  << "コマンド（export、import、xlsx、summary）を";
    QTest::newRow("unknown operation")
        << QStringList{"copy", "A", "Head", "x.csv"} << 2 << "「copy」というコマンドはありません";
    QTest::newRow("no file named")
        << QStringList{"export", "B01", "Bumon"} << 2 << "ファイル FILE の指定がありません";
    QTest::newRow("no table named") << QStringList{"xlsx", "B01"} << 2 << "テーブル TABLE の指定";
    QTest::newRow("one too many") << QStringList{"import", "B01", "Bumon", "a.csv", "b.csv"} << 2
                                  << "余分な指定「b.csv」";
    QTest::newRow("missing table")
        << QStringList{"export", "B01", "nosuch", "x.csv"} << 1 << "nosuch";
    QTest::newRow("missing file") << QStringList{"import", "B01", "Bumon", "none.csv"} << 1
                                  << "読み込む CSV ファイル「none.csv」が見つかりません。";
    // Lines are numbered as in the file: the title line is line 1.
    QTest::newRow("same rows again") << QStringList{"import", "B01", "Bumon", "self.csv"} << 1
                                     << "ＣＳＶ（2行目）を読み込みできません。";
    QTest::newRow("a value its field refuses")
        << QStringList{"import", "B01", "Bumon", "refused.csv"} << 1
        << "ＣＳＶ（3行目）を読み込みできません。項目「F1」の値「abc」は整数として入れられません。";
    QTest::newRow("an unbalanced quote") << QStringList{"import", "B01", "Bumon", "quote.csv"} << 1
                                         << "ＣＳＶ（2行目）の引用符「\"」が閉じていません。";
    // A device, a FIFO with no writer and a folder (B02 from the sample data) all give the same
    // message.
    QTest::newRow("/dev/zero") << QStringList{"import", "B01", "Bumon", "/dev/zero"} << 1
                               << "ＣＳＶファイルが読み込みできません。";
    QTest::newRow("a FIFO") << QStringList{"import", "B01", "Bumon", "fifo"} << 1
                            << "ＣＳＶファイルが読み込みできません。";
    QTest::newRow("a folder") << QStringList{"import", "B01", "Bumon", "B02"} << 1
                              << "ＣＳＶファイルが読み込みできません。";
    QTest::newRow("summary of an unknown measure")
        << QStringList{"summary", "A", "s.csv", "--measure", "残高"} << 2
        << "集計項目「残高」はありません（借方、貸方、差引、期首繰越、予算、前年実績 "
           "のどれかです）。";
    QTest::newRow("summary without its file")
        << QStringList{"summary", "A"} << 2 << "summary に、ファイル FILE の指定がありません。";
    QTest::newRow("summary with more")
        << QStringList{"summary", "A", "s.csv", "t.csv"} << 2 << "余分な指定「t.csv」";
    QTest::newRow("summary of no A level")
        << QStringList{"summary", "nosuch", "s.csv"} << 1 << "A階層のフォルダ「";
    // Writing onto /dev/null must fail with a message; the checks below make sure the device is
    // left in place.
    QTest::newRow("summary onto a device")
        << QStringList{"summary", "A", "/dev/null"} << 1 << "ＣＳＶファイルが作成できません。";
    QTest::newRow("export onto a device") << QStringList{"export", "B01", "Bumon", "/dev/null"} << 1
                                          << "ＣＳＶファイルが作成できません。";
}

void TestCsvCommand::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    TestFolder folder;
    marubo::sample::writeSampleDataSets(folder.path(), {});
    QVERIFY(QDir::setCurrent(folder.path()));
    // Each row runs in a fresh folder, so self.csv and the other input files are made again every
    // time.
    QCOMPARE(csvCommand({"export", "B01", "Bumon", "self.csv"}).exitCode, 0);
    QFile refused(QStringLiteral("refused.csv"));
    QVERIFY(refused.open(QIODevice::WriteOnly));
    refused.write("code,Bumonmei,F1\n101,ok,1\n102,bad,abc\n103,ok,0\n");
    refused.close();
    QFile quote(QStringLiteral("quote.csv"));
    QVERIFY(quote.open(QIODevice::WriteOnly));
    quote.write("code,Bumonmei\n201,\"open\n202,x\n");
    quote.close();
    QCOMPARE(::mkfifo("fifo", 0600), 0);
    const Result result = csvCommand(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(error), qPrintable(result.err));
    // For exit 2 the usage text must be present and come after the message, since indexOf gives -1
    // when it is missing. For other codes the usage text must not appear at all.
    if (exitCode == 2)
        QVERIFY2(result.err.indexOf(error) < result.err.indexOf(QStringLiteral("使い方")),
                 qPrintable(result.err));
    else
        QVERIFY2(!result.err.contains(QStringLiteral("使い方")), qPrintable(result.err));
    // The file name is the fourth argument only for export and import rows. The summary row on
    // /dev/null has no fourth argument, so only the export row reaches the device check.
    if (arguments.value(3) == u"refused.csv") // the lines around the refused one are stored
        QCOMPARE(result.out, QStringLiteral("2"));
    if (arguments.value(3) == u"/dev/null")
        QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists() &&
                !QFileInfo(QStringLiteral("/dev/null")).isFile());
}

QTEST_GUILESS_MAIN(TestCsvCommand)
#include "tst_csvcommand.moc"
