/*
 * Runs the batch merge command as a separate process over sample data sets written into a fresh
 * TestFolder, then checks its exit code, its stdout and stderr lines and the files it leaves.
 * mergeCommand starts the program at MARUBO_MERGE_PATH and splits its output into lines.
 * filesBelow fingerprints a whole tree, so a test can show that nothing was written.
 * departmentRows dumps the A level's department tables in key order, so two A levels can be
 * compared row for row. The exit codes checked are 0 for a finished run, 1 for a refusal or stop,
 * 2 for bad arguments or data and 3 when a department's folder is missing.
 */
#include "support/TestFolder.h"

#include "merge/RunLock.h"
#include "sample/SampleDataSets.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

using marubo::test::TestFolder;

namespace {

// Outcome of one run: exitCode stays -1 unless the process ended normally, and out and err hold
// its stdout and stderr split into lines.
struct Result {
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

// Waits up to 120 seconds for the process. A crashed process reports -1, so no test that expects 0
// to 3 passes by accident. Empty lines are dropped, so line counts such as the two lines of
// --history count only lines with text.
Result mergeCommand(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MARUBO_MERGE_PATH), arguments);
    process.waitForFinished(120000);
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(process.readAllStandardError())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

// Every file below `folder` with a digest of its bytes.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    // Hidden files count too and the whole tree is walked, so a lock, record or work file made
    // anywhere below shows up. Folders themselves are not listed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Each entry is the path, a space and the SHA-256 of the contents, so one changed byte
        // alters the entry.
        files << path + QLatin1Char(' ') +
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    // Sorted so that two snapshots compare equal whatever order the iterator yields.
    files.sort();
    return files;
}

// Every row of the A level's department tables, in key order, as text.
QStringList departmentRows(const QString& aLevel) {
    marubo::store::SqliteDb db(marubo::store::tablesFilePath(aLevel), false, 1000);
    QStringList rows;
    // Each query orders by its table's key columns, so two A levels built in different ways give
    // the same list when their rows match.
    for (const QString& sql :
         {QStringLiteral("SELECT * FROM denpyou1 ORDER BY FlgT, SNo, Sub_No"),
          QStringLiteral("SELECT * FROM Mkamoku ORDER BY B_ID, code"),
          QStringLiteral("SELECT * FROM Mkamoku2 ORDER BY B_ID, SNo"),
          QStringLiteral("SELECT * FROM Mhojokamoku ORDER BY B_ID, kamoku_CD, hojo_CD")}) {
        marubo::store::SqliteStatement query(db, sql);
        while (query.step()) {
            QStringList values;
            // Every column is read as text and joined with '|', giving one string per row.
            for (int c = 0; c < sqlite3_column_count(query.handle()); ++c)
                values << query.column(c).toString();
            rows << values.join(u'|');
        }
    }
    return rows;
}

// The sample's list without its department 2, renumbered as the run asks.
void shortenList(const QString& aLevel) {
    // Deleting first frees code 2 before the codes above it shift down. Codes 1 to 4 become 1 to
    // 3: the old 3 becomes 2 and the old 4 becomes 3, so rows the A level already holds under
    // number 4 no longer match a listed department.
    TestFolder::sql(aLevel, {QStringLiteral("DELETE FROM BUMON WHERE code = 2"),
                             QStringLiteral("UPDATE BUMON SET code = code - 1 WHERE code > 2")});
}

void setPassWord(const QString& folder, const QString& passWord) {
    // Sets PassWord on every Head row in that folder's tables; stops() uses a different value to
    // make a B level read as another accounting program's data.
    TestFolder::sql(folder, {QStringLiteral("UPDATE Head SET PassWord = '%1'").arg(passWord)});
}

} // namespace

// The batch merge command, run as its own process.
class TestMergeCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergesTheSample();
    void stops_data();
    void stops();
    void argumentsAndHelp();
    void dryRunChangesNoFile();
    void dryRunAnswersAsTheRun_data();
    void dryRunAnswersAsTheRun();
    void reportWhateverEndedTheRun();
    void oneRunPerALevel_data();
    void oneRunPerALevel();
    void historyAndRestore();
    void shortenedList();
    void reportNeverReplacesData_data();
    void reportNeverReplacesData();
};

// A full run from a new start-up folder. Stdout opens with the completion line carrying the record
// count, stderr carries one progress line per department for all four, and the work folder WKData
// under the start-up folder gets its own tables file.
void TestMergeCommand::mergesTheSample() {
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.path(), {});
    const QString start = folder.sub(QStringLiteral("start"));
    const Result first = mergeCommand({QStringLiteral("--workdir"), start, sample.aLevel});
    QCOMPARE(first.exitCode, 0);
    QVERIFY(
        first.out.first().startsWith(QStringLiteral("集計処理が完了しました。集計レコード数【")));
    // Then one line for each department with lines that did not reach the A level.
    for (const QString& line : first.out.mid(1))
        QVERIFY2(line.contains(QStringLiteral("A階層に載らなかった明細")), qPrintable(line));
    QCOMPARE(first.err, (QStringList{"部門 1/4", "部門 2/4", "部門 3/4", "部門 4/4"}));
    QVERIFY(QFileInfo::exists(marubo::store::tablesFilePath(start + QStringLiteral("/WKData"))));
    QVERIFY(QFileInfo::exists(marubo::store::tablesFilePath(start))); // the remembered path
    // The same data merged again gives the same count.
    const Result second = mergeCommand({QStringLiteral("--workdir"), start, sample.aLevel});
    QCOMPARE(second.exitCode, 0);
    // Comparing every stdout line, not just the count, also keeps the per-department lines the
    // same on the second run.
    QCOMPARE(second.out, first.out);
}

// Each row gives how the data is spoiled, the exit code expected and a fragment of the message.
// Messages for exit code 2 are looked for on stderr, the others on stdout.
void TestMergeCommand::stops_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("not a data folder")
        << "plain" << 1
        << "指定した保存先は、この会計のデータディレクトリではありませんのでご確認ください。";
    QTest::newRow("a mistyped A-level folder") << "typo" << 1 << "が見つかりません。";
    QTest::newRow("another product")
        << "password" << 1 << "この部門は他の会計ソフトのデータなので閉業処理ができません。";
    QTest::newRow("missing department list") << "no BUMON" << 2 << "BUMON";
    QTest::newRow("another run in the same start-up folder")
        << "locked" << 1 << "別の集計処理が実行中です。終わってからやり直してください。";
    QTest::newRow("a department's folder is missing")
        << "missing folder" << 3 << "フォルダが見つからない 1 部門は集計していません";
}

void TestMergeCommand::stops() {
    QFETCH(QString, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.path(), {});
    QString aLevel = sample.aLevel;
    const QString start = folder.sub(QStringLiteral("start"));
    // The start-up folder's WKData.lock. Holding it makes the command see another run in that
    // folder. The object is made for every row but locked only in the "locked" case.
    QLockFile otherRun(QDir(start).filePath(QStringLiteral("WKData.lock")));
    if (situation == u"locked")
        QVERIFY(otherRun.tryLock(0));
    else if (situation == u"missing folder")
        QVERIFY(QDir(sample.bLevels[1]).removeRecursively());
    else if (situation == u"plain")
        aLevel = folder.sub(QStringLiteral("plain"));
    else if (situation == u"typo")
        aLevel = folder.path() + QStringLiteral("/nonexistent/A");
    else if (situation == u"password")
        setPassWord(sample.bLevels[1], QStringLiteral("other"));
    else if (situation == u"no BUMON")
        TestFolder::sql(sample.aLevel, {QStringLiteral("DROP TABLE BUMON")});
    const Result result = mergeCommand({QStringLiteral("--workdir"), start, aLevel});
    QCOMPARE(result.exitCode, exitCode);
    // Messages that end a run with exit code 2 go to stderr; refusals with 1 or 3 go to stdout.
    const QString text = (exitCode == 2 ? result.err : result.out).join(QLatin1Char('\n'));
    QVERIFY2(text.contains(output), qPrintable(text));
    if (situation == u"typo") // refused, and no folder of the path made
        QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/nonexistent")));
}

void TestMergeCommand::argumentsAndHelp() {
    // Without arguments, and with a --workdir that does not exist, the command exits 2; --help
    // exits 0 and prints its text on stdout.
    QCOMPARE(mergeCommand({}).exitCode, 2);
    QCOMPARE(mergeCommand({QStringLiteral("--workdir"), QStringLiteral("/nonexistent/x"),
                           QStringLiteral("a")})
                 .exitCode,
             2);
    const Result help = mergeCommand({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.join(QLatin1Char('\n')).contains(QStringLiteral("A階層")));
    QVERIFY(help.out.join(QLatin1Char('\n')).contains(QStringLiteral("  3  ")));
}

void TestMergeCommand::dryRunChangesNoFile() {
    TestFolder folder;
    // The sample goes under data, so the start-up and out folders sit beside it and the snapshot
    // covers all three.
    const auto sample = marubo::sample::writeSampleDataSets(folder.sub(QStringLiteral("data")), {});
    const QString start = folder.sub(QStringLiteral("start"));
    const QStringList before = filesBelow(folder.path());
    // The report's folder is made after the snapshot; filesBelow lists files only, so the folder
    // alone makes no difference.
    const QString report =
        QDir(folder.sub(QStringLiteral("out"))).filePath(QStringLiteral("試算.csv"));
    const Result result =
        mergeCommand({QStringLiteral("--workdir"), start, QStringLiteral("--dry-run"),
                      QStringLiteral("--report"), report, sample.aLevel});
    QCOMPARE(result.exitCode, 0);
    // A dry run marks its first line and says that neither level's files were changed.
    QVERIFY(result.out.first().startsWith(QStringLiteral("【試算】集計処理が完了しました。")));
    QVERIFY(
        result.out.contains(QStringLiteral("試算: A階層とB階層のファイルは変更していません。")));
    // The report names the user's folders, not the copies.
    QVERIFY2(result.out.join(u'\n').contains(QDir::toNativeSeparators(sample.bLevels.first())),
             qPrintable(result.out.join(u'\n')));
    // Names of the temporary copies the dry run works on must not leak into what it prints.
    QVERIFY(!result.out.join(u'\n').contains(QStringLiteral("marubo-dry-run-")));
    QFile written(report);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The report starts with the UTF-8 byte order mark, followed by the column titles.
    QVERIFY(written.readAll().startsWith("\xEF\xBB\xBF部門番号,部門名,フォルダ,結果,"));
    written.close();
    // The report is the one file the dry run may add, so it is removed before the tree is compared
    // with the snapshot.
    QVERIFY(QFile::remove(report));
    QCOMPARE(filesBelow(folder.path()), before); // not a byte changed, nothing added
}

// Each row gives department 3 a folder path the run must refuse, and words its message should
// hold. The relative paths are read against the start-up folder: "WKData/" is the run's work
// folder, "../data/x/../B01/" is department 2's folder spelt another way, and "../data/A/" is the
// A level.
void TestMergeCommand::dryRunAnswersAsTheRun_data() {
    QTest::addColumn<QString>("path"); // department 3's, as the list writes it
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("workFolderMade"); // by an earlier run in the start-up directory
    QTest::newRow("the work folder") << "WKData/"
                                     << "この集計処理の作業用フォルダです" << true;
    QTest::newRow("the work folder, before any run made it")
        << "WKData/"
        << "この集計処理の作業用フォルダです" << false;
    QTest::newRow("an earlier department's folder by another name") << "../data/x/../B01/"
                                                                    << "と同じです" << true;
    QTest::newRow("the A level's folder, relative") << "../data/A/"
                                                    << "A階層のフォルダそのものです" << true;
}

void TestMergeCommand::dryRunAnswersAsTheRun() {
    QFETCH(QString, path);
    QFETCH(QString, said);
    QFETCH(bool, workFolderMade);
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.sub(QStringLiteral("data")), {});
    // data/x is made so that the path through x/.. names an existing folder.
    QDir(folder.path()).mkpath(QStringLiteral("data/x"));
    const QString start = folder.sub(QStringLiteral("start"));
    // The work folder exists beforehand only in some rows, so the refusal is checked both with and
    // without it.
    if (workFolderMade)
        QDir(start).mkpath(QStringLiteral("WKData"));
    // Department 3 names its folder another way; department 2 is B01.
    TestFolder::sql(sample.aLevel,
                    {QStringLiteral("UPDATE BUMON SET Path = '%1' WHERE code = 3").arg(path)});
    const QStringList workdir{QStringLiteral("--workdir"), start};
    const Result dry =
        mergeCommand(workdir + QStringList{QStringLiteral("--dry-run"), sample.aLevel});
    // The dry run leaves WKData exactly as it found it, either still there or still absent.
    QCOMPARE(QFileInfo::exists(QDir(start).filePath(QStringLiteral("WKData"))), workFolderMade);
    const Result real = mergeCommand(workdir + QStringList{sample.aLevel});
    QCOMPARE(real.exitCode, 1);
    QCOMPARE(dry.exitCode, 1);
    QVERIFY2(real.out.first().contains(said), qPrintable(real.out.join(u'\n')));
    // The message quotes the path as the list writes it, in 「」 brackets.
    QVERIFY2(real.out.first().contains(QStringLiteral("「%1」").arg(path)),
             qPrintable(real.out.first()));
    // The same message, naming the folders as the list does.
    QCOMPARE(dry.out.first(), real.out.first());
}

// A department whose tables lost Head stops the run with exit code 2, yet the --report file is
// still written with a row for every department.
void TestMergeCommand::reportWhateverEndedTheRun() {
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.sub(QStringLiteral("data")), {});
    const QString start = folder.sub(QStringLiteral("start"));
    TestFolder::sql(sample.bLevels[1], {QStringLiteral("DROP TABLE Head")});
    const QString report = QDir(folder.path()).filePath(QStringLiteral("report.csv"));
    const Result result = mergeCommand(
        {QStringLiteral("--workdir"), start, QStringLiteral("--report"), report, sample.aLevel});
    QCOMPARE(result.exitCode, 2);
    QFile written(report);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(written.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The titles, the first department (no folder), the merged one, the one
    // that stopped, and the one after it that the run did not reach.
    QCOMPARE(lines.size(), 5);
    // lines[3] is the department whose folder lost Head, so its row names that table.
    QVERIFY2(lines[3].contains(QStringLiteral("Head")), qPrintable(lines[3]));
    // Department 4 comes after the stop, so its row says it was not run because of the
    // interruption.
    QVERIFY2(lines.last().startsWith(QStringLiteral("4,")) &&
                 lines.last().contains(QStringLiteral(",未実行（中断のため）,")),
             qPrintable(lines.last()));
}

void TestMergeCommand::oneRunPerALevel_data() {
    QTest::addColumn<QString>("second");
    QTest::newRow("a merge") << "merge";
    QTest::newRow("a restore") << "restore";
}

void TestMergeCommand::oneRunPerALevel() {
    QFETCH(QString, second);
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.sub(QStringLiteral("data")), {});
    const QString one = folder.sub(QStringLiteral("one"));
    const QString two = folder.sub(QStringLiteral("two"));
    // This first run from "two" succeeds, so record 1 exists for the restore case to name.
    QCOMPARE(mergeCommand({QStringLiteral("--workdir"), two, sample.aLevel}).exitCode, 0);
    // A run started from the other start-up folder holds the A level.
    const std::unique_ptr<marubo::RunLock> first = marubo::RunLock::onALevel(sample.aLevel);
    QVERIFY(first->acquire(one).isEmpty());
    const QStringList before = filesBelow(folder.sub(QStringLiteral("data")));
    const Result result = mergeCommand(
        second == u"merge" ? QStringList{QStringLiteral("--workdir"), two, sample.aLevel}
                           : QStringList{QStringLiteral("--workdir"), two,
                                         QStringLiteral("--restore"), QStringLiteral("1")});
    // Both a merge and a restore from "two" are refused with exit 1. The message names "one" as
    // the holder's start-up folder, and no data file changes.
    QCOMPARE(result.exitCode, 1);
    const QString text = result.out.join(u'\n');
    QVERIFY2(
        text.contains(QStringLiteral("別の集計処理が実行中です。")) &&
            text.contains(QStringLiteral("起動フォルダ「%1」").arg(QDir::toNativeSeparators(one))),
        qPrintable(text));
    QCOMPARE(filesBelow(folder.sub(QStringLiteral("data"))), before);
}

void TestMergeCommand::historyAndRestore() {
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.sub(QStringLiteral("data")), {});
    const QString start = folder.sub(QStringLiteral("start"));
    const QStringList workdir{QStringLiteral("--workdir"), start};
    // Two finished runs give records 1 and 2.
    QCOMPARE(mergeCommand(workdir + QStringList{sample.aLevel}).exitCode, 0);
    QCOMPARE(mergeCommand(workdir + QStringList{sample.aLevel}).exitCode, 0);
    const Result history = mergeCommand(workdir + QStringList{QStringLiteral("--history")});
    QCOMPARE(history.exitCode, 0);
    // --history prints newest first, one tab-separated line per record: number, ISO date-time, A
    // level path, status, and a text holding a name from the sample.
    QCOMPARE(history.out.size(), 2);
    const QStringList newest = history.out.first().split(u'\t');
    QCOMPARE(newest.size(), 5);
    QCOMPARE(newest[0], QStringLiteral("2"));
    QVERIFY(QDateTime::fromString(newest[1], Qt::ISODate).isValid());
    QCOMPARE(QDir::cleanPath(newest[2]), QDir::cleanPath(sample.aLevel));
    QCOMPARE(newest[3], QStringLiteral("完了"));
    QVERIFY(newest[4].contains(QStringLiteral("さくら園")));
    QVERIFY(history.out.last().startsWith(QStringLiteral("1\t")));

    // Restoring record 2 is itself recorded, as run 3.
    const Result restored = mergeCommand(workdir + QStringList{QStringLiteral("--restore"), "2"});
    QCOMPARE(restored.exitCode, 0);
    QVERIFY(restored.out.first().contains(QStringLiteral("3 回目として記録しました")));
    // A record number that does not exist is refused with exit 1 and a single line. A non-number
    // is an argument error with exit 2, and so is an A level given with --history.
    const Result unknown = mergeCommand(workdir + QStringList{QStringLiteral("--restore"), "99"});
    QCOMPARE(unknown.exitCode, 1);
    QCOMPARE(unknown.out, QStringList{"99 回目の実行の記録はありません。"});
    QCOMPARE(mergeCommand(workdir + QStringList{QStringLiteral("--restore"), "x"}).exitCode, 2);
    QCOMPARE(
        mergeCommand(workdir + QStringList{QStringLiteral("--history"), sample.aLevel}).exitCode,
        2);
}

// Rows of a department the list no longer has: refused without
// --remove-unlisted, with nothing written; removed with it, so that the A level
// is what one run with the shorter list makes of a fresh one.
void TestMergeCommand::shortenedList() {
    TestFolder folder;
    const auto sample = marubo::sample::writeSampleDataSets(folder.sub(QStringLiteral("data")), {});
    const QStringList workdir{QStringLiteral("--workdir"), folder.sub(QStringLiteral("start"))};
    // The first run uses the full list, so the A level holds rows for all four departments.
    QCOMPARE(mergeCommand(workdir + QStringList{sample.aLevel}).exitCode, 0);
    shortenList(sample.aLevel);
    // The snapshot is taken after shortening, so only the refused run is measured against it.
    const QStringList before = filesBelow(folder.path());

    const Result refused = mergeCommand(workdir + QStringList{sample.aLevel});
    QCOMPARE(refused.exitCode, 1);
    const QString said = refused.out.join(u'\n');
    // The refusal names number 4, whose rows the A level still holds, and the folder they last
    // came from. It also counts them: 61 voucher lines with equal debit and credit totals.
    QVERIFY2(said.contains(QStringLiteral("・部門番号 4（前回の集計元「%1」")
                               .arg(QDir::toNativeSeparators(sample.bLevels.last()))),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("伝票明細 61 行（借方 19,804,462、貸方 19,804,462）")),
             qPrintable(said));
    // The last line points to --remove-unlisted.
    QVERIFY2(refused.out.last().contains(QStringLiteral("--remove-unlisted")), qPrintable(said));
    QCOMPARE(filesBelow(folder.path()), before); // not a byte written, no record

    const Result removed =
        mergeCommand(workdir + QStringList{QStringLiteral("--remove-unlisted"), sample.aLevel});
    QCOMPARE(removed.exitCode, 0);
    QVERIFY2(removed.out.join(u'\n').contains(
                 QStringLiteral("部門番号 4 の行を、A階層から削除しました")),
             qPrintable(removed.out.join(u'\n')));

    // A second, fresh sample is shortened the same way and merged once, giving the rows to expect.
    TestFolder other;
    const auto fresh = marubo::sample::writeSampleDataSets(other.sub(QStringLiteral("data")), {});
    shortenList(fresh.aLevel);
    QCOMPARE(mergeCommand(
                 {QStringLiteral("--workdir"), other.sub(QStringLiteral("start")), fresh.aLevel})
                 .exitCode,
             0);
    const QStringList rows = departmentRows(sample.aLevel);
    // Requiring more than 100 rows keeps the comparison from passing on two empty sets of tables.
    QVERIFY(rows.size() > 100);
    QCOMPARE(rows, departmentRows(fresh.aLevel));
}

// Targets are relative to the test folder unless they start with '/'. Record 1 exists from the
// test's first run, so Backup/2 is the record this run would make; link.csv is a symbolic link to
// earlier.csv that the test creates.
void TestMergeCommand::reportNeverReplacesData_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("dryRun");
    QTest::newRow("the A level's file") << "A/tables.sqlite" << false;
    QTest::newRow("the A level's file, dry run") << "A/tables.sqlite" << true;
    QTest::newRow("a B level's file") << "B01/tables.sqlite" << false;
    QTest::newRow("the start folder's file") << "start/tables.sqlite" << false;
    QTest::newRow("the A level's folder") << "A" << false;
    QTest::newRow("a device") << "/dev/null" << false;
    QTest::newRow("a link to a report") << "link.csv" << false;
    QTest::newRow("the run's own record, not made yet") << "start/Backup/2/A.sqlite.zst" << false;
    QTest::newRow("a record's description") << "start/Backup/1/manifest.json" << false;
    QTest::newRow("the work folder, dry run") << "start/WKData/report.csv" << true;
}

// --report is refused before the run when it names a data file, a folder, a
// device, a link or a file of the records or the work folder: the message
// names it, and nothing is written anywhere.
void TestMergeCommand::reportNeverReplacesData() {
    QFETCH(QString, target);
    QFETCH(bool, dryRun);
    TestFolder folder;
    const QDir root(folder.path());
    const auto sample = marubo::sample::writeSampleDataSets(folder.path(), {});
    const QStringList workdir{QStringLiteral("--workdir"), folder.sub(QStringLiteral("start"))};
    QCOMPARE(mergeCommand(workdir + QStringList{sample.aLevel}).exitCode, 0);
    QFile earlier(root.filePath(QStringLiteral("earlier.csv")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier report");
    earlier.close();
    // The link is made before the snapshot, so it is part of what must stay untouched.
    QVERIFY(QFile::link(earlier.fileName(), root.filePath(QStringLiteral("link.csv"))));
    const QString path = target.startsWith(u'/') ? target : root.filePath(target);
    const QStringList before = filesBelow(folder.path());

    QStringList arguments = workdir;
    if (dryRun)
        arguments << QStringLiteral("--dry-run");
    const Result result =
        mergeCommand(arguments + QStringList{QStringLiteral("--report"), path, sample.aLevel});
    // The refusal comes before any department: exit 1, a single stdout line quoting the path, and
    // nothing on stderr, where progress lines go.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out.size(), 1);
    QVERIFY2(
        result.out.first().contains(QStringLiteral("「%1」は").arg(QDir::toNativeSeparators(path))),
        qPrintable(result.out.first()));
    QVERIFY(result.err.isEmpty()); // no department was started
    QCOMPARE(filesBelow(folder.path()), before);
    // The link is still a link, and /dev/null is still a device, not a file the report replaced.
    QCOMPARE(QFileInfo(path).isSymLink(), target == u"link.csv");
    if (target == u"/dev/null")
        QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
}

QTEST_GUILESS_MAIN(TestMergeCommand)
#include "tst_mergecommand.moc"
