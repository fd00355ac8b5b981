// marubo-csv export FOLDER TABLE FILE
// marubo-csv import FOLDER TABLE FILE
// marubo-csv xlsx FOLDER TABLE [FILE]
// marubo-csv summary A_FOLDER FILE [--measure 借方|貸方|差引|期首繰越|予算|前年実績]
// The grids' exchange without a window: the table's fields are the columns,
// titled with their names, in table order. Reports and progress go to
// standard error, the result (a count, or the spreadsheet file's path) to
// standard output.

#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "exchange/ExchangeError.h"
#include "exchange/SheetExport.h"
#include "exchange/SheetText.h"
#include "merge/SummaryOutput.h"
#include "store/EngineError.h"
#include "store/Session.h"
#include "store/Table.h"
#include "util/QtTranslations.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace marubo;

namespace {

// Printed for --help and after any argument problem. summaryCommand handles summary before
// argumentProblem runs, so argumentProblem accepts only the other three commands.
const QString kUsage = QStringLiteral(
    "使い方: marubo-csv export FOLDER TABLE FILE\n"
    "        marubo-csv import FOLDER TABLE FILE\n"
    "        marubo-csv xlsx FOLDER TABLE [FILE]\n"
    "        marubo-csv summary A_FOLDER FILE [--measure 借方|貸方|差引|期首繰越|予算|前年実績]\n"
    "\n"
    "データフォルダ FOLDER のテーブル TABLE を、すべての項目を列（列名は項目名）とする表として、\n"
    "CSV ファイル FILE に書き出す（export）か、FILE の行をレコードとして追加します（import）。\n"
    "書き出すファイルは UTF-16LE（BOM 付き）、区切りはタブ、値は \" "
    "で囲みます。読み込むファイルは\n"
    "BOM があればそれに従い、なければ UTF-16（ゼロバイトの並びから LE/BE を判定）、UTF-8、\n"
    "Windows-31J（Shift_JIS）の順に判定して読みます。列名は項目名と照合します。\n"
    "読み込みは一つのトランザクションで行い、項目に入らない値のある行は行番号・項目・値とともに\n"
    "報告して読み込みません。\n"
    "xlsx は表を Excel 形式の .xlsx ファイル FILE（省略時は現在のフォルダの\n"
    "「TABLE_年月日.xlsx」）に書き出し、そのパスを出します。\n"
    "件数を標準出力に、エラーと進み具合を標準エラーに出します。\n"
    "\n"
    "summary は A階層 A_FOLDER の集計結果（科目×部門の合計、集計項目は "
    "--measure、省略時は借方）を\n"
    "CSV ファイル FILE に書き出します（UTF-8・BOM "
    "付き、カンマ区切り、金額は桁区切りなしの正確な値）。\n"
    "1 行目は「科目コード,科目名,番号:部門名,…,合計」（A階層自身の明細の列は 0:A階層）、\n"
    "科目コード順に 1 科目 1 行、最後が合計の行です。A階層は読み取り専用で開きます。\n"
    "\n"
    "終了コード: 0 成功、1 エラーが報告された、2 引数の誤り\n");

// The import's reports on standard error.
class PrintedReports : public exchange::ImportReports {
public:
    // Counts each report it prints, and main turns a nonzero count into exit status 1 even when
    // the import finished.
    explicit PrintedReports(QTextStream& err) : err_(err) {}
    void unknownColumn(const QString& title) override {
        print(QStringLiteral("ＣＳＶ項目（%1）がデータ項目にありません。").arg(title));
    }
    void refusedLine(qint64, const QString& message) override { print(message); }
    int printed() const { return printed_; }

private:
    // The only place reports are written, so every report printed is counted exactly once.
    void print(const QString& text) {
        err_ << text << Qt::endl;
        ++printed_;
    }
    QTextStream& err_;
    int printed_ = 0;
};

// The arguments of summary: the A folder, the file and the measure; the
// problem with them, or an empty text.
struct SummaryArguments {
    // The non-option arguments in order: the first is the A folder, the second is the file.
    QStringList positional;
    // Stays Debit unless --measure names another measure.
    SummaryMeasure measure = SummaryMeasure::Debit;
    // Holds the first problem found, because parsing stops at it.
    QString problem;
};

// Starts at index 1 to skip the word summary itself. Both --measure NAME and --measure=NAME are
// accepted, and if the option is repeated, the last valid name wins. Example: [summary, A,
// out.csv, --measure, 貸方] gives positional [A, out.csv] and the measure that measureNamed returns
// for 貸方.
SummaryArguments summaryArguments(const QStringList& args) {
    SummaryArguments parsed;
    const QString measures = QStringLiteral("借方、貸方、差引、期首繰越、予算、前年実績");
    for (qsizetype i = 1; i < args.size() && parsed.problem.isEmpty(); ++i) {
        QString name;
        if (args[i] == u"--measure") {
            // A --measure at the very end is a problem, so it is never taken as a positional
            // argument.
            if (i + 1 == args.size()) {
                parsed.problem = QStringLiteral("--measure に、集計項目（%1）の指定がありません。")
                                     .arg(measures);
                break;
            }
            name = args[++i];
        } else if (args[i].startsWith(u"--measure=")) {
            // 10 is the length of "--measure=", so the rest of the argument is the name.
            name = args[i].mid(10);
        } else {
            parsed.positional << args[i];
            continue;
        }
        // An unknown name gives an empty optional from measureNamed, and that becomes the problem
        // text.
        if (const auto measure = measureNamed(name))
            parsed.measure = *measure;
        else
            parsed.problem = QStringLiteral("集計項目「%1」はありません（%2 のどれかです）。")
                                 .arg(name, measures);
    }
    // An option problem is reported before the positional arguments are counted.
    if (!parsed.problem.isEmpty())
        return parsed;
    // Exactly two positional arguments are required, and any extra ones are quoted back to the
    // person.
    if (parsed.positional.isEmpty())
        parsed.problem =
            QStringLiteral("summary に、A階層のフォルダ A_FOLDER の指定がありません。");
    else if (parsed.positional.size() == 1)
        parsed.problem = QStringLiteral("summary に、ファイル FILE の指定がありません。");
    else if (parsed.positional.size() > 2)
        parsed.problem = QStringLiteral("summary には、余分な指定「%1」があります。")
                             .arg(parsed.positional.mid(2).join(u' '));
    return parsed;
}

// marubo-csv summary A_FOLDER FILE [--measure NAME]; exit status as main's.
int summaryCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const SummaryArguments parsed = summaryArguments(args);
    if (!parsed.problem.isEmpty()) {
        err << parsed.problem << Qt::endl << Qt::endl << kUsage;
        return 2;
    }
    // Progress lines go to standard error, so standard output holds only the line count.
    auto print = [&err](const QString& line) { err << line << Qt::endl; };
    exchange::PrintedProgress progress(QStringLiteral("集計中"), print);
    progress.begin(0);
    try {
        // The file path is made absolute against the current directory. Each progress callback
        // hands the done count to progress and returns its result to writeSummaryCsv.
        const qint64 lines =
            writeSummaryCsv(parsed.positional[0], parsed.measure,
                            QFileInfo(parsed.positional[1]).absoluteFilePath(),
                            [&progress](qint64 done, qint64) { return progress.advance(done); });
        out << lines << Qt::endl;
        return 0;
    } catch (const UserError& error) {
        err << error.message() << Qt::endl;
        return 1;
    }
}

// What is wrong with the arguments, said first so that the help below it is
// read with it in mind; empty when they can be used.
QString argumentProblem(const QStringList& args) {
    // value(0) gives an empty string when there are no arguments, so an empty command line gets
    // its own message.
    const QString operation = args.value(0);
    if (operation.isEmpty())
        return QStringLiteral("コマンド（export、import、xlsx、summary）を指定してください。");
    const QStringList commands{QStringLiteral("export"), QStringLiteral("import"),
                               QStringLiteral("xlsx")};
    if (!commands.contains(operation))
        return QStringLiteral("「%1」というコマンドはありません（export、import、xlsx、summary "
                              "のどれかです）。")
            .arg(operation);
    // Only xlsx may leave out FILE.
    const bool fileOptional = operation == u"xlsx";
    // The counts include the command itself: export and import need exactly four arguments, and
    // xlsx needs three or four. Example: [xlsx, D, T] passes, and the file name is proposed later.
    if (args.size() < 2)
        return QStringLiteral("%1 に、データフォルダ FOLDER の指定がありません。").arg(operation);
    if (args.size() < 3)
        return QStringLiteral("%1 に、テーブル TABLE の指定がありません。").arg(operation);
    if (args.size() < 4 && !fileOptional)
        return QStringLiteral("%1 に、ファイル FILE の指定がありません。").arg(operation);
    if (args.size() > 4)
        return QStringLiteral("%1 には、余分な指定「%2」があります。")
            .arg(operation, args.mid(4).join(u' '));
    return {};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marubo-csv"));
    // Installed before any output, so the toolkit's own texts come out in Japanese.
    installQtTranslations(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Drops the program name, so the command is at index 0.
    const QStringList args = app.arguments().mid(1);
    // Help is shown only when it is the sole argument. With other arguments, -h reaches
    // argumentProblem and is refused as an unknown command.
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        out << kUsage;
        return 0;
    }
    const QString operation = args.value(0);
    // Handled before argumentProblem, which does not accept summary.
    if (operation == u"summary")
        return summaryCommand(args, out, err);
    if (const QString problem = argumentProblem(args); !problem.isEmpty()) {
        err << problem << Qt::endl << Qt::endl << kUsage;
        return 2;
    }
    // The import file is checked before the table is opened, so a missing file gives status 1
    // without the data folder being touched.
    if (operation == u"import" && !QFileInfo::exists(args[3])) {
        err << QStringLiteral("読み込む CSV ファイル「%1」が見つかりません。")
                   .arg(QDir::toNativeSeparators(args[3]))
            << Qt::endl;
        return 1;
    }

    store::Session session;
    store::Table table(session, args[1], args[2]);
    try {
        // A failure to open is reported as the engine's message with status 1.
        table.open();
    } catch (const store::EngineError& error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    // Each field becomes a column made from its position and its name, so the column titles are
    // the field names, in table order.
    QList<exchange::ExchangeColumn> columns;
    const QStringList names = table.fieldNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        columns << exchange::ExchangeColumn{i, names[i], names[i]};
    auto print = [&err](const QString& line) { err << line << Qt::endl; };

    try {
        if (operation == u"import") {
            exchange::PrintedProgress progress(QStringLiteral("ＣＳＶ読込中"), print);
            PrintedReports reports(err);
            // Declared outside the inner try, so the number of rows stored so far can be printed
            // even when importCsv throws.
            exchange::ImportCount count;
            try {
                exchange::importCsv(table, QFileInfo(args[3]).absoluteFilePath(), columns, progress,
                                    reports, count);
            } catch (...) {
                out << count.stored << Qt::endl;
                throw;
            }
            out << count.stored << Qt::endl;
            // Status 1 when any unknown column or refused line was reported, even if other rows
            // were stored.
            return reports.printed() == 0 ? 0 : 1;
        }
        if (operation == u"export") {
            exchange::PrintedProgress progress(QStringLiteral("ＣＳＶ出力中"), print);
            exchange::CsvExportSettings settings;
            settings.path = QFileInfo(args[3]).absoluteFilePath();
            exchange::ExportCount count;
            exchange::exportCsv(table, columns, settings, progress, count);
            out << count.lines << Qt::endl;
            return 0;
        }
        // Without FILE, the name comes from proposedSheetFileName with the table name and today's
        // date, and is made absolute against the current directory.
        const QString path =
            QFileInfo(args.size() == 4 ? args[3]
                                       : exchange::proposedSheetFileName(table.tableName(),
                                                                         QDate::currentDate()))
                .absoluteFilePath();
        exchange::PrintedProgress progress(QStringLiteral("Excel出力中"), print);
        exchange::SheetStyle style;
        style.columns = int(columns.size());
        exchange::ExportCount count;
        exchange::exportSheet(table, columns, true, style, path, progress, count);
        // The spreadsheet's path, not a count, is the result written to standard output.
        out << QDir::toNativeSeparators(path) << Qt::endl;
        return 0;
    } catch (const exchange::ExchangeError& error) {
        err << error.message() << Qt::endl;
        return 1;
    } catch (const store::EngineError& error) {
        err << error.message() << Qt::endl;
        return 1;
    }
}
