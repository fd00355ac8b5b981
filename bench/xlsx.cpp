// Writes voucher lines (100,000 by default) as a formatted .xlsx file with
// exchange::exportSheet (the rows read through the engine, cells from the
// texts the grid shows), and the same rows with libxlsxwriter used directly
// (one SELECT, the same cells, formats and column widths), each in a process
// of its own so that its peak memory can be measured. Checks that both files
// hold the same cells, prints times and peak memory, and last the larger of
// the two ratios:
//   ratio xlsx <max(time ours / reference, memory ours / reference)>
// Usage: bench_xlsx [rows]
// (Run with --ours or --reference FOLDER OUT.xlsx TIMEFILE, it is one side.)

#include "support/XlsxFile.h"

#include "Vouchers.h"
#include "exchange/SheetExport.h"
#include "exchange/SheetText.h"

#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/Session.h"
#include "store/SqlScript.h"
#include "store/Sqlite.h"
#include "store/Table.h"
#include "store/WorkScripts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>
#include <xlsxwriter.h>

// Handed to posix_spawn, so each side runs with this process's environment.
extern char** environ;

using namespace marubo;
using namespace marubo::store;

namespace {

// The table both sides read: main creates and fills it, writeOurs opens it through the engine and
// writeReference selects from it by name.
const QString kTable = QStringLiteral("source");

// Both sides take their style from here, so the reference reads the same font name and size and
// the same title fill that exportSheet receives; only the column count and the fill are set, the
// font stays at SheetStyle's default.
exchange::SheetStyle benchStyle(int columns) {
    exchange::SheetStyle style;
    style.columns = columns;
    style.titleFill = 0xFFFFCC;
    return style;
}

// Ours: the table through the engine, as the grid or marubo-csv does it.
void writeOurs(const QString& folder, const QString& out) {
    // Each field of the table becomes an export column built from its position and its name, so
    // the sheet holds every field in table order.
    Session session;
    Table table(session, folder, kTable);
    table.open();
    QList<exchange::ExchangeColumn> columns;
    const QStringList names = table.fieldNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        columns << exchange::ExchangeColumn{i, names[i], names[i]};
    exchange::Progress none;
    exchange::ExportCount count;
    exchange::exportSheet(table, columns, true, benchStyle(int(columns.size())), out, none, count);
}

// The reference: libxlsxwriter by itself on one SELECT. A cell is a number
// where its value is one (or a code of digits without a leading zero, as a
// spreadsheet reads it), a text otherwise; dates as yyyy/MM/dd; the same
// fonts, borders, title fill and number formats; widths fitted to the texts.
void writeReference(const QString& folder, const QString& out) {
    const TableLayout layout = bench::voucherLayout(kTable);
    const int columns = int(layout.fields.size());
    SqliteDb db(tablesFilePath(folder), false, 5000);
    lxw_workbook_options options{};
    // In libxlsxwriter's constant-memory mode each row is flushed to a temporary file once a later
    // row is started, so rows must be written top to bottom, as the single SELECT loop does, and
    // the reference's peak memory stays low.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(out).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "out");
    const exchange::SheetStyle style = benchStyle(columns);
    // Each call adds a new format with the style's font and thin black borders; a title format
    // adds a solid fill in the title colour, which benchStyle always sets, so the dereference has
    // a value.
    auto format = [&](bool title, const char* number) {
        lxw_format* f = workbook_add_format(workbook);
        format_set_font_name(f, style.font.name.toUtf8().constData());
        format_set_font_size(f, style.font.size);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, LXW_COLOR_BLACK);
        if (title) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *style.titleFill);
        }
        if (number)
            format_set_num_format(f, number);
        return f;
    };
    lxw_format* titleFormat = format(true, nullptr);
    lxw_format* cellFormat = format(false, nullptr);
    // Used for numbers with a fraction: 1500.5 gets "0.0", while 1500 gets cellFormat.
    lxw_format* halfFormat = format(false, "0.0");
    // Given to whole columns by worksheet_set_column below, so it carries only the font, without
    // borders or fill.
    lxw_format* fontOnly = workbook_add_format(workbook);
    format_set_font_name(fontOnly, style.font.name.toUtf8().constData());
    format_set_font_size(fontOnly, style.font.size);

    // Each column's width starts at its title's character count and grows to the widest cell text
    // measured by exchange::textWidthUnits; the final width is that plus one, capped at 255.
    std::vector<double> widest(std::size_t(columns), 0.0);
    for (int c = 0; c < columns; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), layout.fields[c].name.toUtf8().constData(),
                               titleFormat);
        widest[std::size_t(c)] = layout.fields[c].name.size();
    }
    // The ORDER BY fixes the row order, since main compares the two files' cells one by one in
    // sequence.
    SqliteStatement select(
        db, QStringLiteral("SELECT * FROM %1 ORDER BY SNo, Sub_No, FlgT").arg(kTable));
    lxw_row_t row = 1;
    while (select.step()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = select.column(c);
            const FieldDef& field = layout.fields[c];
            double number = 0;
            bool isNumber = false;
            QString text;
            // A null gets a blank cell in cellFormat, so its border still shows; the column's
            // width is left as it is.
            if (value.isNull()) {
                worksheet_write_blank(sheet, row, lxw_col_t(c), cellFormat);
                continue;
            }
            // The text of a numeric field is used only for the width: 1234.5 with 15 significant
            // digits gives "1234.5".
            if (field.isNumeric()) {
                number = value.toDouble();
                isNumber = true;
                text = QString::number(number, 'g', 15);
            } else if (field.type == FieldType::Date) {
                // A date is written as text with its dashes swapped: "2017-04-01" becomes
                // "2017/04/01".
                text = value.toString().replace(u'-', u'/');
            } else {
                text = value.toString();
                // A code of digits only becomes a number, "1203" giving 1203; "0123" stays text,
                // since a number would lose its leading zero, and an empty text also stays text.
                isNumber = !text.isEmpty() && text[0] != u'0' &&
                           std::all_of(text.begin(), text.end(),
                                       [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
                number = isNumber ? text.toDouble() : 0;
            }
            widest[std::size_t(c)] =
                std::max(widest[std::size_t(c)], exchange::textWidthUnits(text));
            if (isNumber)
                worksheet_write_number(sheet, row, lxw_col_t(c), number,
                                       number != std::floor(number) ? halfFormat : cellFormat);
            else
                worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(),
                                       cellFormat);
        }
        ++row;
    }
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             std::min(255.0, widest[std::size_t(c)] + 1.0), fontOnly);
    worksheet_set_selection(sheet, 0, 0, 0, 0);
    workbook_close(workbook);
}

// One measured run of a side: seconds as the child wrote it to its time file, peakKiB the child's
// ru_maxrss as wait4 reports it; seconds of -1 marks a failed run.
struct Side {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs this program as one side and measures it.
Side runSide(const QString& self, const char* side, const QString& folder, const QString& out) {
    const QString timeFile = out + QStringLiteral(".time");
    const QByteArray selfPath = QFile::encodeName(self);
    const QByteArray folderPath = QFile::encodeName(folder);
    const QByteArray outPath = QFile::encodeName(out);
    const QByteArray timePath = QFile::encodeName(timeFile);
    char* args[] = {
        const_cast<char*>(selfPath.constData()),   const_cast<char*>(side),
        const_cast<char*>(folderPath.constData()), const_cast<char*>(outPath.constData()),
        const_cast<char*>(timePath.constData()),   nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, selfPath.constData(), nullptr, nullptr, args, environ) != 0)
        return {-1, 0};
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    QFile time(timeFile);
    if (!time.open(QIODevice::ReadOnly))
        return {-1, 0};
    // The time file holds the child's seconds as text with six decimals.
    return {time.readAll().toDouble(), usage.ru_maxrss};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode: exactly four arguments after the program's own path. The timer covers only the
    // write, not process start-up, and the time is stored as text such as "1.234567".
    if (args.size() == 5 && (args[1] == u"--ours" || args[1] == u"--reference")) {
        QElapsedTimer timer;
        timer.start();
        if (args[1] == u"--ours")
            writeOurs(args[2], args[3]);
        else
            writeReference(args[2], args[3]);
        QFile time(args[4]);
        if (!time.open(QIODevice::WriteOnly))
            return 1;
        time.write(QByteArray::number(timer.nsecsElapsed() / 1e9, 'f', 6));
        return 0;
    }
    // A missing argument gives 100,000 rows; atoi gives 0 for a non-number, so the max makes it at
    // least one row.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    QTemporaryDir folder;
    std::printf("folder %s\n", qPrintable(folder.path()));
    {
        Session session;
        Database database(session, QStringLiteral("BENCH"), folder.path());
        database.connection(true);
        database.createTable(bench::voucherLayout(kTable));
        SqliteDb raw(tablesFilePath(folder.path()), false, 5000);
        bench::fillVouchers(raw, kTable, rows);
    }
    const QString ours = QDir(folder.path()).filePath(QStringLiteral("ours.xlsx"));
    const QString reference = QDir(folder.path()).filePath(QStringLiteral("reference.xlsx"));
    // Times start at 1e9 so the first round replaces them; over the rounds the best time is kept,
    // and the highest peak memory.
    Side bestOurs{1e9, 0}, bestReference{1e9, 0};
    // Three rounds, each running the reference first and then ours.
    for (int round = 0; round < 3; ++round) {
        const Side r = runSide(app.applicationFilePath(), "--reference", folder.path(), reference);
        const Side o = runSide(app.applicationFilePath(), "--ours", folder.path(), ours);
        if (r.seconds < 0 || o.seconds < 0) {
            std::fprintf(stderr, "a side failed\n");
            return 1;
        }
        bestReference = {std::min(bestReference.seconds, r.seconds),
                         std::max(bestReference.peakKiB, r.peakKiB)};
        bestOurs = {std::min(bestOurs.seconds, o.seconds), std::max(bestOurs.peakKiB, o.peakKiB)};
    }
    const QStringList ourCells = test::XlsxFile::streamedCells(ours);
    const QStringList referenceCells = test::XlsxFile::streamedCells(reference);
    const qsizetype columns = bench::voucherLayout(kTable).fields.size();
    // Equal lists alone could pass two empty or cut-off files, so a least count is also required:
    // with 10 columns and 100,000 rows, at least 900,000 cells.
    if (ourCells != referenceCells || ourCells.size() < rows * (columns - 1)) {
        std::fprintf(stderr, "the files hold different cells: %lld and %lld\n",
                     qint64(ourCells.size()), qint64(referenceCells.size()));
        // Only the first differing pair of cells is printed.
        for (qsizetype i = 0; i < ourCells.size() && i < referenceCells.size(); ++i)
            if (ourCells[i] != referenceCells[i]) {
                std::fprintf(stderr, "  %s\n  %s\n", qPrintable(ourCells[i]),
                             qPrintable(referenceCells[i]));
                break;
            }
        return 1;
    }
    // Above 1 means ours is slower or larger. The last line takes the worse of the two ratios:
    // time 1.20 and memory 0.80 print 1.20.
    const double time = bestOurs.seconds / bestReference.seconds;
    const double memory = double(bestOurs.peakKiB) / double(bestReference.peakKiB);
    std::printf("rows %d, %lld cells (the same in both files)\n", rows, qint64(ourCells.size()));
    std::printf("exchange sheet      %.3f s, peak %ld KiB\n", bestOurs.seconds, bestOurs.peakKiB);
    std::printf("libxlsxwriter alone %.3f s, peak %ld KiB\n", bestReference.seconds,
                bestReference.peakKiB);
    std::printf("time ratio %.2f, memory ratio %.2f\n", time, memory);
    std::printf("ratio xlsx %.2f\n", std::max(time, memory));
    return 0;
}
