#pragma once

#include "DepartmentResult.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace marubo {

// The reconciliation report of a run: one row per department it reached, with
// what happened to it, the lines it carried, appended and folded, the lines it
// left out by reason, the voucher amounts taken against the amounts written,
// and for each account master the rows written and the sum of each summed
// field, B level against A level.
struct RunReport {
    QStringList columns;
    QList<QVariantList> rows; // numbers as qint64 or double; empty where nothing applies

    static RunReport of(const QList<DepartmentResult>& results);
};

// The table the report is kept in, in the run's record (a data set folder).
QString reportTableName();

// Keeps the report as the table "集計報告" of the data set in `folder`
// (created when missing).
void writeReportTable(const RunReport& report, const QString& folder);
// Reads it back.
RunReport readReportTable(const QString& folder);

// The report as a CSV file: UTF-8 with a byte-order mark, comma-separated, the
// column names on the first line; a value with a comma, quote or line break is
// quoted, quotes doubled. Throws UserError when the file cannot be written.
void writeReportCsv(const RunReport& report, const QString& file);

// What the report says a department's outcome was.
QString outcomeText(const DepartmentResult& result);

} // namespace marubo
