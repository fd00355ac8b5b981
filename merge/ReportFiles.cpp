/*
 * Writes a run's report to files: the summary as CSV, and the summary with full detail as a
 * two-sheet workbook through exchange::XlsxWriter. For the CSV, the summary's table form, with the
 * total row last, is handed to writeReportCsv. In the workbook every cell goes through reportText,
 * so the sheets show values as the report formats them. Any failure of the writer reaches the user
 * as one UserError that names the file.
 */
#include "ReportFiles.h"

#include "exchange/ExchangeError.h"
#include "exchange/SafeFile.h"
#include "exchange/XlsxWriter.h"
#include "util/UserError.h"

#include <QDir>

namespace marubo {

namespace {

constexpr quint32 kTitleFill = 0xD9D9D9;
constexpr int kDepartmentColumns = 2; // 部門番号 and 部門名 stay in view

exchange::SheetStyle sheetStyle(const QString& name, int columns, bool landscape) {
    exchange::SheetStyle style;
    style.columns = columns;
    style.sheetName = name;
    style.titleFill = kTitleFill;
    style.landscape = landscape;
    // Freezes the title row, which each sheet writes first, and the first kDepartmentColumns
    // columns.
    style.frozenRows = 1;
    style.frozenColumns = kDepartmentColumns;
    return style;
}

// Through reportText, empty values become empty cells and texts stay as they are.
QStringList texts(const QVariantList& row) {
    QStringList cells;
    for (const QVariant& value : row)
        cells << reportText(value);
    return cells;
}

} // namespace

void writeSummaryCsv(const ReportSummary& summary, const QString& file) {
    writeReportCsv(summary.asReport(), file);
}

void writeReportWorkbook(const RunReport& report, const ReportSummary& summary,
                         const QString& file) {
    // Checked before the writer opens the file, so a refused target is never touched.
    if (const QString refusal = exchange::outputRefusal(file); !refusal.isEmpty())
        throw UserError(QStringLiteral("集計報告を書き込めません。") + refusal);
    try {
        exchange::XlsxWriter writer(
            file, sheetStyle(QStringLiteral("概要"), int(summary.columns.size()), false));
        writer.addRow(summary.columns);
        for (const QVariantList& row : summary.rows)
            writer.addRow(texts(row));
        writer.addRow(texts(summary.total), exchange::RowLook::Total);
        // An empty row separates the total from the verdict.
        writer.addRow({}, exchange::RowLook::Note);
        writer.addRow({summary.verdict}, exchange::RowLook::Note);

        writer.nextSheet(sheetStyle(QStringLiteral("明細"), int(report.columns.size()), true));
        writer.addRow(report.columns);
        for (const QVariantList& row : report.rows)
            writer.addRow(texts(row));
        writer.finish();
    } catch (const exchange::ExchangeError&) {
        throw UserError(QStringLiteral("集計報告をファイル「%1」に書き込めません。"
                                       "場所と書き込み権限を確認してください。")
                            .arg(QDir::toNativeSeparators(file)));
    }
}

} // namespace marubo
