#pragma once

#include "ConsolidatedSums.h"
#include "exchange/AmountTable.h"

namespace marubo {

// The consolidated view as a table for the files: 科目コード, 科目名, one column
// per department titled "<number>:<name>" ("0:A階層" for the A level's own),
// 合計; one row per account in code order, then the row 合計.
exchange::AmountTable summaryTable(const Summary& summary);

// The batch: the sums of `measure` of the A level in `aLevel`, read only,
// written to `file` as CSV (exchange::writeAmountCsv). Returns the number of
// lines written, the title line included. Throws UserError.
qint64 writeSummaryCsv(const QString& aLevel, SummaryMeasure measure, const QString& file,
                       const SummaryProgress& progress = {});

} // namespace marubo
