/*
 * Streams a data set's rows to a CSV file: an optional title line, then one csvLine per row taken
 * from RowWalk, with progress asked before each row. The count is reset first and raised after
 * every written line. Commit runs last, after a cancel as well, so a cancelled export keeps the
 * lines written so far.
 */
#include "CsvExport.h"

#include "CsvFormat.h"
#include "CsvWriter.h"

namespace marubo::exchange {

void exportCsv(store::DataSet& data, const QList<ExchangeColumn>& columns,
               const CsvExportSettings& settings, Progress& progress, ExportCount& count) {
    count = ExportCount{};
    CsvWriter writer(settings.path);
    if (settings.titleLine) {
        QList<CsvColumnValue> titles;
        for (const ExchangeColumn& column : columns)
            titles << CsvColumnValue{column.position, trimControl(column.title)};
        writer.writeLine(csvLine(titles, settings.separator));
        ++count.lines;
    }
    RowWalk rows(data, columns);
    progress.begin(rows.rowCount());
    qint64 done = 0;
    // Each value's grid position is set once here; the loop only replaces the values from row to
    // row.
    QList<CsvColumnValue> values(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i)
        values[i].position = columns[i].position;
    for (; !rows.atEnd(); rows.next()) {
        if (!progress.advance(++done)) {
            count.cancelled = true;
            break;
        }
        const QList<std::optional<QString>> texts = rows.texts();
        for (qsizetype i = 0; i < columns.size(); ++i)
            values[i].value = texts[i];
        writer.writeLine(csvLine(values, settings.separator));
        ++count.lines;
    }
    progress.end(done);
    writer.commit();
}

} // namespace marubo::exchange
