#pragma once

#include "DepartmentResult.h"
#include "UnlistedDepartments.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace marubo {

// The reconciliation report of a run: one row per department it reached, with
// what happened to it, the lines it carried, appended and folded, the lines it
// left out by reason, the voucher amounts taken against the amounts written,
// and for each account master the rows written and the sum of each summed
// field, B level against A level. Then one row for each department number
// not in the list whose rows the run removed from the A level, with what it
// removed.
struct RunReport {
    QStringList columns;
    QList<QVariantList> rows; // numbers as qint64 or double; empty where nothing applies

    static RunReport of(const QList<DepartmentResult>& results,
                        const QList<UnlistedDepartment>& removed = {});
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
// quoted, quotes doubled. Throws UserError when the file cannot be written, or
// when nothing may be written there (a data file, a folder, a device, a link:
// see exchange::outputRefusal), leaving what is there as it was.
void writeReportCsv(const RunReport& report, const QString& file);

// What the report says a department's outcome was.
QString outcomeText(const DepartmentResult& result);
// What it says of a department number whose rows were removed before the
// merge: one not in the list, or one whose folder the list now names under
// `nowListedAs`.
QString removedOutcomeText(qint64 nowListedAs = 0);
bool isRemovedOutcome(const QString& outcome);

} // namespace marubo
