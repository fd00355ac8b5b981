/*
 * Tests the CSV reader, the writer, the checks on output targets and printed progress, at the file
 * level. CsvReader gives records with the first and last line of the file they span, throws
 * CsvRecordError with a problem kind and a line for broken quoting or records that are too long,
 * and refuses paths it cannot read as soon as it is constructed. CsvWriter refuses special targets
 * when constructed and replaces the target only on commit. outputRefusal says why a path may not
 * take an output, including folders given to keepOutputsOutOf. Helpers write raw bytes, make FIFOs
 * and folders on request and turn records into "first-last:values" texts.
 */
#include "support/TestFolder.h"

#include "exchange/CsvEncoding.h"
#include "exchange/CsvReader.h"
#include "exchange/CsvWriter.h"
#include "exchange/Progress.h"
#include "exchange/SafeFile.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <sys/stat.h>

using namespace marubo::exchange;
using marubo::test::TestFolder;

// Declared as a metatype so that the Problem enum can be a QTest data column and compared with
// QCOMPARE.
Q_DECLARE_METATYPE(CsvRecordError::Problem)

namespace {

// Returns an empty path when the file cannot be opened; callers check it with QVERIFY.
QString writeBytes(const TestFolder& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    return path;
}

// "@fifo", "@folder" and "@NAME" (a path inside the folder that is not
// there) made in `folder`; any other path as it is.
QString madePath(const TestFolder& folder, const QString& path) {
    if (path == u"@fifo") {
        const QString fifo = QDir(folder.path()).filePath(QStringLiteral("fifo"));
        // An empty path when mkfifo fails, which the tests then reject.
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? fifo : QString();
    }
    if (path == u"@folder")
        return folder.sub(QStringLiteral("sub"));
    if (path.startsWith(u'@'))
        return QDir(folder.path()).filePath(path.mid(1));
    return path;
}

// Every record of a file: "first-last:value|value".
QStringList readAll(const QString& path) {
    CsvReader reader(path);
    QStringList records;
    CsvRecord record;
    // next fills `record` and returns false once the file has no more records.
    while (reader.next(record))
        records << QStringLiteral("%1-%2:%3")
                       .arg(record.firstLine)
                       .arg(record.lastLine)
                       .arg(record.values.join(QLatin1Char('|')));
    return records;
}

} // namespace

// CSV files as streams: what is read, what is refused, what is written.
class TestCsvFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsAndLineNumbers();
    void lineCount();
    void notReadable_data();
    void notReadable();
    void brokenRecords_data();
    void brokenRecords();
    void longLines();
    void breaksAcrossPieces();
    void writerRefusesSpecialFiles_data();
    void writerRefusesSpecialFiles();
    void writerReplacesWholeOrNotAtAll();
    void outputTargets_data();
    void outputTargets();
    void printedProgress();
};

void TestCsvFiles::recordsAndLineNumbers() {
    TestFolder folder;
    const QString path = writeBytes(
        folder, QStringLiteral("a.csv"),
        encodeCsvFile({"\"code\"\t\"memo\"", "\"1\"\t\"two\r\nlines\"", "", "\"2\"\t\"x\""}));
    QCOMPARE(readAll(path),
             (QStringList{"1-1:code|memo", "2-3:1|two\r\nlines", "4-4:", "5-5:2|x"}));
}

void TestCsvFiles::lineCount() {
    TestFolder folder;
    // CR LF, LF and CR each end a line, and the last line counts without a break: 4 lines.
    const QString path = writeBytes(folder, QStringLiteral("a.csv"), QByteArray("a\r\nb\nc\rd"));
    QCOMPARE(CsvReader(path).lineCount(), qint64(4));
    const QString ended = writeBytes(folder, QStringLiteral("b.csv"), QByteArray("a\r\nb\r\n"));
    // A break at the very end adds no empty line: 2 lines.
    QCOMPARE(CsvReader(ended).lineCount(), qint64(2));
}

void TestCsvFiles::notReadable_data() {
    QTest::addColumn<QString>("path"); // see madePath
    QTest::newRow("/dev/zero") << "/dev/zero";
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("a FIFO") << "@fifo";
    QTest::newRow("a folder") << "@folder";
    QTest::newRow("a missing file") << "@none.csv";
    // Bytes that are not text are refused as the reader opens the file.
    QTest::newRow("no text") << "@binary";
    QTest::newRow("empty path") << "";
}

void TestCsvFiles::notReadable() {
    QFETCH(QString, path);
    TestFolder folder;
    path = path == u"@binary"
               ? writeBytes(folder, QStringLiteral("b.csv"), QByteArray("PK\x03\x04\0\0\x01", 7))
               : madePath(folder, path);
    // Only the "empty path" row may reach the reader with an empty path.
    QVERIFY(!path.isEmpty() || QTest::currentDataTag() == QByteArray("empty path"));
    // Refused at once: a FIFO without a writer does not block, /dev/zero is
    // never read.
    try {
        CsvReader reader(path);
        QFAIL("no error");
    } catch (const ExchangeError& error) {
        QCOMPARE(error.message(), kCannotReadCsv);
    }
}

void TestCsvFiles::brokenRecords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("before"); // the records read before the error
    QTest::addColumn<CsvRecordError::Problem>("problem");
    QTest::addColumn<qint64>("line");
    QTest::newRow("quote open to the end")
        << QByteArray("a,b\n\"c,d\ne,f\ng,h\n") << QStringList{"1-1:a|b"}
        << CsvRecordError::Problem::OpenQuote << qint64(2);
    QTest::newRow("quote open in the last line")
        << QByteArray("a\nb\n\"c") << QStringList{"1-1:a", "2-2:b"}
        << CsvRecordError::Problem::OpenQuote << qint64(3);
    QTest::newRow("a line longer than a record may be")
        << QByteArray("a\n") + QByteArray(kMaxRecordLength + 10, 'x') + QByteArray("\nb\n")
        << QStringList{"1-1:a"} << CsvRecordError::Problem::TooLong << qint64(2);
    QTest::newRow("a quoted value longer than a record may be")
        << QByteArray("a\n\"") + QByteArray(kMaxRecordLength / 2, 'x') + QByteArray("\n") +
               QByteArray(kMaxRecordLength / 2 + 10, 'y') + QByteArray("\n\"\n")
        << QStringList{"1-1:a"} << CsvRecordError::Problem::OpenQuote << qint64(2);
    // A quote inside an unquoted value is StrayQuote.
    QTest::newRow("a stray quote") << QByteArray("a,b\nc,d\"\ne,f\n") << QStringList{"1-1:a|b"}
                                   << CsvRecordError::Problem::StrayQuote << qint64(2);
    QTest::newRow("a quote that took lines into its value")
        << QByteArray("a\n1,\"x\n2,y\n\"z\",w\n") << QStringList{"1-1:a"}
        << CsvRecordError::Problem::StrayQuote << qint64(2);
    QTest::newRow("text after a closing quote")
        << QByteArray("a\n\"5\"\t\"abc\"x\t\"y\"\n") << QStringList{"1-1:a"}
        << CsvRecordError::Problem::TextAfterQuote << qint64(2);
}

void TestCsvFiles::brokenRecords() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, before);
    QFETCH(CsvRecordError::Problem, problem);
    QFETCH(qint64, line);
    TestFolder folder;
    CsvReader reader(writeBytes(folder, QStringLiteral("a.csv"), bytes));
    QStringList read;
    CsvRecord record;
    try {
        while (reader.next(record))
            read << QStringLiteral("%1-%2:%3")
                        .arg(record.firstLine)
                        .arg(record.lastLine)
                        .arg(record.values.join(QLatin1Char('|')));
        QFAIL("no error");
    } catch (const CsvRecordError& error) {
        // Records before the broken one are given out normally, and the error comes only when the
        // broken record is reached.
        QCOMPARE(read, before);
        QCOMPARE(error.problem(), problem);
        QCOMPARE(error.line(), line);
    }
}

void TestCsvFiles::longLines() {
    // A line of a million blanks is one value; reading it takes one pass.
    TestFolder folder;
    const QString blanks(1000000, QLatin1Char(' '));
    const QString path =
        writeBytes(folder, QStringLiteral("a.csv"),
                   encodeCsvFile({QStringLiteral("a,b"), blanks + QStringLiteral(",x")}));
    CsvReader reader(path);
    CsvRecord record;
    QVERIFY(reader.next(record));
    QVERIFY(reader.next(record));
    // The blanks are kept whole and not trimmed from the value.
    QCOMPARE(record.values, (QStringList{blanks, QStringLiteral("x")}));
    QVERIFY(!reader.next(record));
}

void TestCsvFiles::breaksAcrossPieces() {
    // The reader takes the file in pieces of 64 KiB: a CR LF, a doubled quote
    // and a quoted line break that straddle two pieces read as in one.
    TestFolder folder;
    // The CR sits at index 65534 + shift, so shift 1 makes it the last byte of the first piece
    // with the LF in the next, and shifts 0 to -2 move it one to three bytes earlier.
    for (qsizetype shift = -2; shift <= 1; ++shift) {
        const QByteArray first(65536 + shift - 2, 'x'); // the CR of its break ends a piece
        const QByteArray bytes = first + QByteArray("\r\n\"a\"\"b\r\nc\",d\r\n");
        const QString path = writeBytes(folder, QStringLiteral("a.csv"), bytes);
        QCOMPARE(readAll(path), (QStringList{QStringLiteral("1-1:") + QString::fromLatin1(first),
                                             QStringLiteral("2-3:a\"b\r\nc|d")}));
    }
}

void TestCsvFiles::writerRefusesSpecialFiles_data() {
    QTest::addColumn<QString>("path"); // see madePath
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("a FIFO") << "@fifo";
    QTest::newRow("a folder") << "@folder";
    QTest::newRow("a missing folder") << "@missing/out.csv";
}

void TestCsvFiles::writerRefusesSpecialFiles() {
    QFETCH(QString, path);
    TestFolder folder;
    path = madePath(folder, path);
    QVERIFY(!path.isEmpty());
    struct stat before {};
    // Whether the path exists decides the expected message and the check of its kind afterwards.
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    try {
        CsvWriter writer(path);
        QFAIL("no error");
    } catch (const ExchangeError& error) {
        // What is there is named; a folder that is missing is simply no place.
        if (existed)
            QCOMPARE(error.message(), kCannotCreateCsv + u'\n' + outputRefusal(path));
        else
            QCOMPARE(error.message(), kCannotCreateCsv);
    }
    // What was there is still there, of the same kind.
    struct stat after {};
    // A path that was missing must still be missing, so nothing was made there.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after) == 0, existed);
    if (existed) {
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }
}

void TestCsvFiles::writerReplacesWholeOrNotAtAll() {
    TestFolder folder;
    const QString path = writeBytes(folder, QStringLiteral("out.csv"), QByteArray("earlier"));
    {
        // This writer goes out of scope without commit, so the earlier file must stay.
        CsvWriter writer(path);
        writer.writeLine(QStringLiteral("\"never committed\""));
    }
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    earlier.close();

    CsvWriter writer(path);
    QStringList lines;
    for (int i = 0; i < 10000; ++i) // several flushes
        lines << QStringLiteral("\"%1\"\t\"部門%1\"").arg(i);
    for (const QString& line : lines)
        writer.writeLine(line);
    // Only commit puts the written lines in place of "earlier".
    writer.commit();
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), encodeCsvFile(lines));
    // The only file left is out.csv, so no temporary file remains after the commit.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("out.csv")});
}

void TestCsvFiles::outputTargets_data() {
    QTest::addColumn<QString>("target");  // made by the test, see below
    // A refusal is checked as the path in corner brackets, "は", and this reason.
    QTest::addColumn<QString>("refusal"); // what the refusal calls it; empty when allowed
    QTest::newRow("nothing there yet") << "new.csv"
                                       << "";
    QTest::newRow("an earlier export") << "old.csv"
                                       << "";
    QTest::newRow("a data set's file") << "A/tables.sqlite"
                                       << "データのファイル";
    // An empty file named tables.sqlite is refused like a data set's file.
    QTest::newRow("an empty file of that name") << "empty/tables.sqlite"
                                                << "データのファイル";
    QTest::newRow("its journal's name") << "A/tables.sqlite-journal"
                                        << "データのファイル";
    QTest::newRow("a lock file's name") << "A/marubo.lock"
                                        << "ロックファイル";
    // A SQLite file under any name is refused.
    QTest::newRow("any SQLite database") << "other.db"
                                         << "データベース（SQLite）のファイル";
    QTest::newRow("a data set's folder") << "A"
                                         << "データのフォルダ";
    QTest::newRow("a folder") << "plain"
                              << "フォルダ";
    QTest::newRow("a device") << "/dev/null"
                              << "装置などの特殊なファイル";
    QTest::newRow("a FIFO") << "fifo"
                            << "装置などの特殊なファイル";
    QTest::newRow("a link to an earlier export") << "link.csv"
                                                 << "シンボリックリンク";
    // A symbolic link is refused whether it points to a file or to nothing.
    QTest::newRow("a link to nothing") << "dangling.csv"
                                       << "シンボリックリンク";
    // Inside the Backup folder given to keepOutputsOutOf, even where the path is not made yet.
    QTest::newRow("inside the records, not made yet") << "start/Backup/3/A.sqlite.zst"
                                                      << "実行の記録（Backup）か作業用フォルダ";
    // "again" links to "start" and "x/.." goes back, so the path leads into start/WKData.
    QTest::newRow("the work folder by another name") << "again/WKData/x/../out.csv"
                                                     << "実行の記録（Backup）か作業用フォルダ";
}

void TestCsvFiles::outputTargets() {
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    TestFolder folder;
    const QDir root(folder.path());
    folder.sub(QStringLiteral("A"));
    folder.sub(QStringLiteral("empty"));
    folder.sub(QStringLiteral("plain"));
    {
        // The connections close at the end of this block, before the checks.
        marubo::store::SqliteDb data(root.filePath(QStringLiteral("A/tables.sqlite")), true, 0);
        data.exec(QStringLiteral("CREATE TABLE Head (PassWord VARCHAR(20))"));
        marubo::store::SqliteDb other(root.filePath(QStringLiteral("other.db")), true, 0);
        other.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    }
    QVERIFY(!writeBytes(folder, QStringLiteral("old.csv"), "earlier").isEmpty());
    QVERIFY(!writeBytes(folder, QStringLiteral("empty/tables.sqlite"), {}).isEmpty());
    QCOMPARE(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);
    QVERIFY(QFile::link(root.filePath(QStringLiteral("old.csv")),
                        root.filePath(QStringLiteral("link.csv"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("none.csv")),
                        root.filePath(QStringLiteral("dangling.csv"))));
    // A start-up directory whose records and work folder no output may enter.
    keepOutputsOutOf(folder.sub(QStringLiteral("start/WKData")));
    keepOutputsOutOf(root.filePath(QStringLiteral("start/Backup")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("start")),
                        root.filePath(QStringLiteral("again"))));
    const QString path = target.startsWith(u'/') ? target : root.filePath(target);
    const QString said = outputRefusal(path);
    if (refusal.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said));
        return;
    }
    QVERIFY2(
        said.contains(QStringLiteral("「%1」は%2").arg(QDir::toNativeSeparators(path), refusal)),
        qPrintable(said));
}

void TestCsvFiles::printedProgress() {
    QStringList printed;
    {
        // Work that ends within the interval prints nothing.
        PrintedProgress quiet(QStringLiteral("ＣＳＶ読込中"),
                              [&](const QString& line) { printed << line; });
        quiet.begin(100);
        for (int i = 1; i <= 100; ++i)
            QVERIFY(quiet.advance(i));
        quiet.end(100);
        QVERIFY(printed.isEmpty());
    }
    PrintedProgress every(
        QStringLiteral("ＣＳＶ読込中"), [&](const QString& line) { printed << line; }, 0);
    every.begin(3);
    for (int i = 1; i <= 3; ++i)
        QVERIFY(every.advance(i));
    every.end(3);
    QCOMPARE(printed, (QStringList{"ＣＳＶ読込中 1 / 3", "ＣＳＶ読込中 2 / 3", "ＣＳＶ読込中 3 / 3",
                                   "ＣＳＶ読込中 3 / 3"}));
}

QTEST_APPLESS_MAIN(TestCsvFiles)
#include "tst_csvfiles.moc"
