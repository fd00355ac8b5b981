#pragma once

#include "store/Database.h"

namespace marubo {

// What writing a department into the A level did.
struct WriteResult {
    qint64 appended = 0; // voucher lines appended
    qint64 folded = 0;   // work lines folded into the line appended before them
};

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
// fold beyond what an amount holds, stops the merge with nothing written.
WriteResult writeDepartment(store::Database& aLevel, store::Database& work, qint64 department,
                            const QString& folder, const QString& name);

} // namespace marubo
