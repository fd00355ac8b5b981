#pragma once

#include "GridRows.h"
#include "Progress.h"

namespace marubo::store {
class DataSet;
}

namespace marubo::exchange {

struct CsvExportSettings {
    QString path;
    QString separator = QStringLiteral("\t"); // written between values
    bool titleLine = true;                    // the columns' titles first
};

// How far an export got; kept up to date while it runs, so that after a
// failure it says how many lines were written.
struct ExportCount {
    qint64 lines = 0; // the title line included
    bool cancelled = false;
};

// Writes the rows of `data` to a CSV file (see CsvFormat.h), the columns in
// the order given, the title line first when asked for. A cancel keeps the
// lines written so far. Throws ExchangeError: kCannotCreateCsv when the file
// cannot be created (nothing is written), kCsvExportFailed when writing or
// reading a row fails (the file at the path stays as it was); an engine error
// of a row's values is thrown on as it is.
void exportCsv(store::DataSet& data, const QList<ExchangeColumn>& columns,
               const CsvExportSettings& settings, Progress& progress, ExportCount& count);

} // namespace marubo::exchange
