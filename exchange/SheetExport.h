#pragma once

#include "CsvExport.h"
#include "GridRows.h"
#include "Progress.h"
#include "XlsxWriter.h"

namespace marubo::store {
class DataSet;
}

namespace marubo::exchange {

// Writes the rows of `data` as a formatted sheet (see XlsxWriter) to `path`:
// the cells a CSV export of the same columns would read back as, the title
// row first when asked for. A cancel writes no file. Throws
// ExchangeError(kSheetFailed) when the file cannot be written (the file at
// the path stays as it was); an engine error of a row's values is thrown on
// as it is. `count` says how many rows were written, or would have been.
void exportSheet(store::DataSet& data, const QList<ExchangeColumn>& columns, bool titleRow,
                 const SheetStyle& style, const QString& path, Progress& progress,
                 ExportCount& count);

} // namespace marubo::exchange
