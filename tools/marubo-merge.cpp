// marubo-merge [--workdir DIR] [--dry-run] [--remove-unlisted] [--report FILE] A_FOLDER
// marubo-merge [--workdir DIR] --history | --restore N
// The merge run without a window: opens the A level as the main window does at
// start-up, then merges every department, choosing the sub-departments from
// the marks stored in each B level. It also lists the runs recorded in the
// start-up directory and puts a run's saved state back.

#include "app/MainState.h"
#include "exchange/SafeFile.h"
#include "merge/DryRunCopies.h"
#include "merge/MergeRun.h"
#include "merge/RestoreRun.h"
#include "merge/RunHistory.h"
#include "select/BumonSelection.h"
#include "store/DataSetFile.h"
#include "util/Abort.h"
#include "util/QtTranslations.h"
#include "util/UserError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <functional>

using namespace marubo;

namespace {

constexpr int kBusyTimeoutMs = 3000;

// Every message goes to standard output, one per line, progress to standard error.
class BatchAnswers : public MainPrompts, public MergeUi {
public:
    BatchAnswers(TDM& dm, bool removeUnlisted) : selection_(dm), removeUnlisted_(removeUnlisted) {}

    // Texts are passed through this first (a dry run names the user's folders).
    std::function<QString(const QString&)> wording = [](const QString& text) { return text; };

    void showMessage(const QString& text) override { out_ << wording(text) << Qt::endl; }
    bool confirm(const QString&) override { return true; }
    // Rows the list does not have are removed only when the command says so;
    // either way the person reads what they are.
    bool confirmRemoval(const QString& text) override {
        showMessage(text);
        if (!removeUnlisted_)
            showMessage(QStringLiteral("--remove-unlisted の指定がないため、集計しません"
                                       "（何も変更していません）。"));
        return removeUnlisted_;
    }
    bool selectSubDepartments(const DepartmentInTurn&) override {
        // As the dialog's run button: clear, then recompute from the stored marks.
        selection_.activate();
        selection_.close();
        return true;
    }
    void progress(qsizetype done, qsizetype count) override {
        if (done < count) // the department that begins now
            err_ << QStringLiteral("部門 %1/%2").arg(done + 1).arg(count) << Qt::endl;
    }
    void processEvents() override {}

private:
    BumonSelection selection_;
    bool removeUnlisted_;
    QTextStream out_{stdout};
    QTextStream err_{stderr};
};

const QString kUsage = QStringLiteral(
    "使い方: marubo-merge [--workdir DIR] [--dry-run] [--remove-unlisted] [--report FILE]\n"
    "                    A_FOLDER\n"
    "        marubo-merge [--workdir DIR] --history\n"
    "        marubo-merge [--workdir DIR] --restore N\n"
    "\n"
    "B階層のデータをA階層のデータフォルダに集計します（画面なし）。\n"
    "起動時のメイン画面と同じようにA階層のフォルダを確かめて開き、部門の一覧にある\n"
    "すべての部門を、各B階層に保存された「集計対象=1」の指定どおりに集計します。\n"
    "メッセージは標準出力に一行ずつ、進み具合は標準エラーに出します。\n"
    "部門ごとに、A階層に載らなかった明細があれば、その行数を理由別に一行で出します。\n"
    "集計の前に、A階層と各B階層の部門の表を起動フォルダの Backup に保存し、\n"
    "実行の記録と集計報告を残します（新しい 20 回分）。\n"
    "\n"
    "引数:\n"
    "  A_FOLDER       A階層のデータフォルダ\n"
    "\n"
    "オプション:\n"
    "  --workdir DIR  作業用フォルダ WKData、設定 HeadM、記録 Backup を置く起動フォルダ\n"
    "                 （既定: 現在のフォルダ）\n"
    "  --dry-run      試算: A階層とB階層の写しで集計し、集計報告を出します。\n"
    "                 元のファイルは何も変更しません。\n"
    "  --remove-unlisted\n"
    "                 A階層に、部門の一覧にない部門番号の行（一覧から外した部門の前回の\n"
    "                 集計結果）や、いまは別の部門番号にある集計元が前回書いた行が\n"
    "                 あるとき、それを削除してから集計します。この指定が\n"
    "                 ないときは、その行を示して、何も変更せずに終了します（終了コード 1）。\n"
    "  --report FILE  集計報告を CSV ファイル（UTF-8、カンマ区切り）に書きます\n"
    "                 （途中で止まった集計も）。データのファイル（SQLite）、フォルダ、\n"
    "                 装置、リンクには書きません。\n"
    "  --history      記録された実行を新しい順に一行ずつ出します（タブ区切り: 回、開始日時、\n"
    "                 A階層、結果、併合した部門）。\n"
    "  --restore N    N 回目の実行の前の状態に、A階層と各B階層の部門の表を戻します\n"
    "                 （すべて戻すか、何も変えないか）。戻す前の状態も新しい記録として\n"
    "                 保存します。\n"
    "  -h, --help     この説明を表示します。\n"
    "\n"
    "どの使い方でも、途中で終わった集計や元に戻す処理があれば、先にその後始末をします。\n"
    "\n"
    "終了コード:\n"
    "  0  フォルダの指定がある部門をすべて集計した（--history、--restore: できた）\n"
    "  1  A階層のフォルダか --report のファイルが受け付けられないか、別の集計処理が\n"
    "     実行中か、部門の一覧にない部門番号の行があったか（--remove-unlisted なし）、\n"
    "     集計処理が途中で止まった（--restore: 戻せなかった。何も変更していない）\n"
    "  2  データベースのエラーか、引数の誤り\n"
    "  3  集計処理は完了したが、フォルダが見つからない部門を集計しなかった\n");

// One line per department whose B level has lines that did not reach the A level.
void reportLinesNotCarried(const MergeRun& run, QTextStream& out) {
    for (const DepartmentResult& result : run.results())
        if (result.notCarried.total() > 0)
            out << QStringLiteral("部門 %1（%2）: A階層に載らなかった明細 %3 行（%4）")
                       .arg(result.number)
                       .arg(result.name)
                       .arg(result.notCarried.total())
                       .arg(result.notCarried.describe().join(QStringLiteral("、")))
                << Qt::endl;
}

QString workFolderOf(const QString& startDir) {
    return QDir(startDir).filePath(QStringLiteral("WKData"));
}

// One line for each skipped department whose rows in the A level another
// folder wrote.
void reportRowsFromOtherFolders(const MergeRun& run, QTextStream& out) {
    for (const DepartmentResult& result : run.results())
        if (!result.rowsFromOtherFolder.isEmpty())
            out << QStringLiteral("部門 %1（%2）: %3")
                       .arg(result.number)
                       .arg(result.name, outcomeText(result))
                << Qt::endl;
}

int listHistory(const QString& startDir) {
    QTextStream out(stdout);
    // What a killed run or restore left is completed before it is listed.
    for (const QString& note : completeInterruptedWork(workFolderOf(startDir), kBusyTimeoutMs))
        QTextStream(stderr) << note << Qt::endl;
    for (const RunRecord& record : RunHistory(startDir).records())
        out << QStringList{QString::number(record.number), record.started.toString(Qt::ISODate),
                           QDir::toNativeSeparators(record.aLevel), record.outcomeText(),
                           record.merged.join(QStringLiteral("、"))}
                   .join(u'\t')
            << Qt::endl;
    return 0;
}

int restore(const QString& startDir, const QString& numberText) {
    bool isNumber = false;
    const int number = numberText.toInt(&isNumber);
    if (!isNumber || number <= 0) {
        QTextStream(stderr) << QStringLiteral("--restore には実行の回数を指定してください。")
                            << Qt::endl;
        return 2;
    }
    RunHistory history(startDir);
    try {
        const RunRecord undo =
            restoreRun(history, number, workFolderOf(startDir), kBusyTimeoutMs,
                       [](const QString& note) { QTextStream(stdout) << note << Qt::endl; });
        QTextStream(stdout) << QStringLiteral("%1 回目の実行の前の状態に戻しました"
                                              "（この操作は %2 回目として記録しました）。")
                                   .arg(number)
                                   .arg(undo.number)
                            << Qt::endl;
        return 0;
    } catch (const UserError& error) {
        QTextStream(stdout) << error.message() << Qt::endl;
        return 1;
    }
}

// The report as lines of text, TAB-separated, its titles first.
void printReport(const RunReport& report, QTextStream& out) {
    out << report.columns.join(u'\t') << Qt::endl;
    for (const QVariantList& row : report.rows) {
        QStringList values;
        for (const QVariant& value : row)
            values << value.toString();
        out << values.join(u'\t') << Qt::endl;
    }
}

// The merge, on the user's A level or, for a dry run, on copies of it and of
// its B levels. Returns the exit status.
int merge(const QString& aLevel, bool dryRun, bool removeUnlisted, const QString& reportFile) {
    QTextStream err(stderr);
    // What a killed run or restore left is completed before the A level is read.
    for (const QString& note :
         completeInterruptedWork(workFolderOf(QDir::currentPath()), kBusyTimeoutMs))
        QTextStream(stdout) << note << Qt::endl;
    std::optional<DryRunCopies> copies;
    if (dryRun) {
        if (!QFileInfo::exists(store::tablesFilePath(aLevel))) {
            QTextStream(stdout) << QStringLiteral("指定した保存先は、この会計のデータディレクトリ"
                                                  "ではありませんのでご確認ください。")
                                << Qt::endl;
            return 1;
        }
        try {
            copies.emplace(aLevel, QDir::currentPath(), kBusyTimeoutMs);
        } catch (const UserError& error) {
            QTextStream(stdout) << error.message() << Qt::endl;
            return 1;
        }
    }
    TDM dm;
    BatchAnswers answers(dm, removeUnlisted);
    if (copies)
        answers.wording = [&copies](const QString& text) { return copies->inOriginalTerms(text); };
    MainState state(dm, answers);
    if (copies)
        state.FormCreateIn(copies->startFolder());
    else
        state.FormCreate();
    state.rememberedPath();
    try {
        state.init(copies ? copies->aLevel() : aLevel);
    } catch (const Abort&) {
        return 1;
    }
    state.prepareWorkFolder();
    MergeRun::Options options{.recorded = !dryRun, .trial = dryRun};
    if (copies)
        options.originalFolder = [&copies](const QString& path) {
            return copies->inOriginalTerms(path);
        };
    MergeRun run(dm, state.Bumon, answers, options);
    const auto report = [&] {
        RunReport report = run.report();
        if (copies)
            for (QVariantList& row : report.rows)
                for (QVariant& value : row)
                    if (value.typeId() == QMetaType::QString)
                        value = copies->inOriginalTerms(value.toString());
        return report;
    };
    MergeRun::Outcome outcome;
    try {
        outcome = run.run();
    } catch (...) {
        // The report the record keeps is written whatever ended the run.
        if (!reportFile.isEmpty() && !run.results().isEmpty()) {
            try {
                writeReportCsv(report(), reportFile);
            } catch (const std::exception& error) {
                err << failureText(error) << Qt::endl;
            }
        }
        throw;
    }
    state.FormClose();
    QTextStream out(stdout);
    reportLinesNotCarried(run, out);
    reportRowsFromOtherFolders(run, out);
    if (copies) {
        out << QStringLiteral("試算: A階層とB階層のファイルは変更していません。") << Qt::endl;
        printReport(report(), out);
    }
    if (!reportFile.isEmpty() && !run.results().isEmpty())
        writeReportCsv(report(), reportFile);
    if (outcome != MergeRun::Outcome::Completed)
        return 1;
    return run.missingFolders() > 0 ? 3 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marubo-merge"));
    installQtTranslations(app);
    QTextStream err(stderr);

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption workDir(QStringLiteral("workdir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption removeUnlisted(QStringLiteral("remove-unlisted"));
    const QCommandLineOption reportFile(QStringLiteral("report"), QString(),
                                        QStringLiteral("FILE"));
    const QCommandLineOption history(QStringLiteral("history"));
    const QCommandLineOption restoreRun(QStringLiteral("restore"), QString(), QStringLiteral("N"));
    parser.addOptions({help, workDir, dryRun, removeUnlisted, reportFile, history, restoreRun});
    if (!parser.parse(app.arguments())) {
        err << parser.errorText() << Qt::endl << Qt::endl << kUsage;
        return 2;
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    const bool records = parser.isSet(history) || parser.isSet(restoreRun);
    if (records ? !parser.positionalArguments().isEmpty() || parser.isSet(dryRun) ||
                      parser.isSet(removeUnlisted) || parser.isSet(reportFile) ||
                      (parser.isSet(history) && parser.isSet(restoreRun))
                : parser.positionalArguments().size() != 1) {
        err << (records
                    ? QStringLiteral("--history と --restore は、ほかの指定と一緒には使えません。")
                    : QStringLiteral("A階層のデータフォルダを一つ指定してください。"))
            << Qt::endl
            << Qt::endl
            << kUsage;
        return 2;
    }
    // Paths given relative to where the command was started.
    const QString aLevel =
        records ? QString() : QDir(parser.positionalArguments().first()).absolutePath();
    const QString report = parser.isSet(reportFile)
                               ? QFileInfo(parser.value(reportFile)).absoluteFilePath()
                               : QString();
    if (parser.isSet(workDir) && !QDir::setCurrent(parser.value(workDir))) {
        err << QStringLiteral("起動フォルダ「%1」がありません。").arg(parser.value(workDir))
            << Qt::endl;
        return 2;
    }
    // No output replaces a file of the records or of the work folder.
    exchange::keepOutputsOutOf(RunHistory(QDir::currentPath()).folder());
    exchange::keepOutputsOutOf(workFolderOf(QDir::currentPath()));
    // The report is refused before the run, so that nothing is merged for a
    // report that could not be written, and no data file is ever replaced.
    if (const QString refusal = report.isEmpty() ? QString() : exchange::outputRefusal(report);
        !refusal.isEmpty()) {
        QTextStream(stdout) << QStringLiteral("集計報告のファイル（--report）: ") << refusal
                            << Qt::endl;
        return 1;
    }

    try {
        if (parser.isSet(history))
            return listHistory(QDir::currentPath());
        if (parser.isSet(restoreRun))
            return restore(QDir::currentPath(), parser.value(restoreRun));
        return merge(aLevel, parser.isSet(dryRun), parser.isSet(removeUnlisted), report);
    } catch (const Abort&) {
        err << QStringLiteral("集計処理は中断されました。") << Qt::endl;
    } catch (const std::exception& error) {
        err << failureText(error) << Qt::endl;
    } catch (...) {
        err << unexpectedFailureText() << Qt::endl;
    }
    return 2;
}
