#pragma once

#include "GridRows.h"
#include "Progress.h"

namespace marubo::store {
class DataSet;
}

namespace marubo::exchange {

// Where an import's reports go.
class ImportReports {
public:
    virtual ~ImportReports() = default;
    // A title of the file that names no field; its column is not read.
    virtual void unknownColumn(const QString& title) = 0;
    // A line that was not stored, with the whole text that says which and why.
    virtual void refusedLine(qint64 line, const QString& message) = 0;
};

// How far an import got; kept up to date while it runs.
struct ImportCount {
    qint64 stored = 0; // records stored
    bool cancelled = false;
};

// Appends the lines of a CSV file (see CsvFormat.h) as records of `data`.
//
// The first record is the title line: a title names a field by the field's
// name (letter case ignored) or by the title of one of `columns`, the grid's
// columns. Every later record is appended, its values set into the fields of
// their titles: a number may be written as a display format writes it
// ("1,000", "-2,500.5", full-width digits), a date in full-width digits.
//
// Nothing is dropped in silence: a line with a value its field refuses (text
// in a number, an impossible date, text longer than the field) is not stored
// and is reported with its number, the field and the value; so is a line the
// data set refuses; a refused insert ends the reading there, and its report
// says why (the reason a ReasonedAbort gives), the line of the first record
// not read and how many records were not read (blank lines and lines of
// separators only are not counted, and say nothing when they are all that is
// left; a value over several lines is one record). A quote left open or stray (see CsvFormat.h), or
// a record beyond kMaxRecordLength, refuses the whole file before anything is stored, with an
// ExchangeError that names its line. Lines are numbered as in the file, as an
// editor shows them: the title line is line 1.
//
// All of it is one transaction on the data set's file (unless one is under
// way already), committed at the end, after a cancel and after a failure, so
// the records stored before stay. Throws ExchangeError: kCannotReadCsv when
// the file cannot be read, kCsvImportFailed when it has no title line or the
// transaction cannot be started or committed.
void importCsv(store::DataSet& data, const QString& path, const QList<ExchangeColumn>& columns,
               Progress& progress, ImportReports& reports, ImportCount& count);

} // namespace marubo::exchange
