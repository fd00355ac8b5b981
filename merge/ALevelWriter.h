#pragma once

#include "Reconciliation.h"
#include "store/Database.h"

namespace marubo {

// What writing a department into the A level did.
struct WriteResult {
    qint64 appended = 0; // voucher lines appended
    qint64 folded = 0;   // work lines folded into the line appended before them
};

// How the work lines of one voucher line (the same date, SNo and Sub_No) lie
// in the work table: in the order of their sub-departments as written, or in
// another order, when they are sorted by FlgT as they are read.
enum class WorkLineOrder { BySubDepartment, Unknown };

// The highest voucher number a department may use within its block of 10000.
constexpr qint64 kVouchersPerDepartment = 9999;

// Replaces department `department`'s contribution to the A level with the work
// data, in one transaction: its previous account rows (B_ID) and voucher lines
// (FlgT) go, the work account rows come in with B_ID = department and the
// balance fields cleared, and the work voucher lines tagged with a
// sub-department come in renumbered department × 10000 + 1, 2, ..., tagged
// FlgT = department, consecutive lines of one voucher line folded into one.
// The same transaction records `folder` (absolute) as the folder that wrote the
// department, under its name `name` (see DepartmentSources).
// A department that would need more voucher numbers than its block has, or a
// fold beyond the range of an amount, stops the merge with nothing written.
//
// The report's figures are gathered while the rows are written: the work
// lines carried and the department's lines as written, and for each master of
// `reconciliation.masters` the rows written and their sums.
WriteResult writeDepartment(store::Database& aLevel, store::Database& work, qint64 department,
                            const QString& folder, const QString& name,
                            Reconciliation& reconciliation,
                            WorkLineOrder order = WorkLineOrder::Unknown);

} // namespace marubo
