#pragma once

#include "ReportSummary.h"

namespace marubo {

// The report's files, written with the exact numbers (a display's thousands
// separators are for the eye only).

// The summary as a CSV file, the total row last, in the format of
// writeReportCsv. Throws UserError when the file cannot be written.
void writeSummaryCsv(const ReportSummary& summary, const QString& file);

// The report as a spreadsheet file: the sheet 「概要」 (the summary, its
// total row in bold and the verdict under it) and the sheet 「明細」 (every
// column), numbers as numbers with thousands separators, the title row and
// the department's number and name frozen. Throws UserError when the file
// cannot be written, or when nothing may be written there (a data file, a
// folder, a device, a link: see exchange::outputRefusal); what was at `file`
// stays as it was.
void writeReportWorkbook(const RunReport& report, const ReportSummary& summary,
                         const QString& file);

} // namespace marubo
