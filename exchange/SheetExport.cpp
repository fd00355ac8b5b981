#include "SheetExport.h"

#include "CsvFormat.h"

namespace marubo::exchange {

void exportSheet(store::DataSet& data, const QList<ExchangeColumn>& columns, bool titleRow,
                 const SheetStyle& style, const QString& path, Progress& progress,
                 ExportCount& count) {
    count = ExportCount{};
    XlsxWriter writer(path, style);
    // When the grid's first column is not exported, the CSV line begins with
    // its separator, and so the sheet's rows begin with an empty cell.
    const bool leadingBlank = !columns.isEmpty() && columns.first().position > 0;
    QStringList cells;
    auto startRow = [&] {
        cells.clear();
        if (leadingBlank)
            cells << QString();
    };
    if (titleRow) {
        startRow();
        for (const ExchangeColumn& column : columns)
            cells << trimControl(column.title);
        writer.addRow(cells);
        ++count.lines;
    }
    RowWalk rows(data, columns);
    progress.begin(rows.rowCount());
    qint64 done = 0;
    for (; !rows.atEnd(); rows.next()) {
        if (!progress.advance(++done)) {
            count.cancelled = true;
            break;
        }
        startRow();
        for (const std::optional<QString>& text : rows.texts())
            cells << text.value_or(QString());
        writer.addRow(cells);
        ++count.lines;
    }
    progress.end(done);
    if (!count.cancelled && count.lines > 0)
        writer.finish();
}

} // namespace marubo::exchange
