#pragma once

#include "store/Database.h"

#include <QList>
#include <QMap>
#include <QString>

namespace marubo {

// The highest department number the A level can hold: a department's voucher
// numbers are d × 10000 + 1, ..., and its rows are tagged d.
constexpr qint64 kLastDepartmentNumber = 9999;

// The A level's rows tagged with a department number that the department list
// does not have: left by a department whose row was removed from the list (or
// by a list that was shortened and renumbered). A run would keep them, so that
// a B level would be counted twice or a department that is gone would stay in
// the totals.
struct UnlistedDepartment {
    qint64 number = 0;
    qint64 accounts = 0;          // Mkamoku rows (B_ID)
    qint64 accountsByNumber = 0;  // Mkamoku2 rows (B_ID)
    qint64 subAccounts = 0;       // Mhojokamoku rows (B_ID)
    qint64 lines = 0;             // denpyou1 lines (FlgT)
    double debit = 0, credit = 0; // the lines' Lkingaku and Rkingaku
    QString lastFolder;           // the folder that wrote them last, when the A level knows it
    QString lastName;             // the department's name then
    // For rows of a listed number: the number under which the list now names
    // the folder that wrote them (0 for a number the list does not have).
    qint64 nowListedAs = 0;

    bool operator==(const UnlistedDepartment&) const = default;
};

// The department numbers from `listed` + 1 to kLastDepartmentNumber that the
// A level's account masters (B_ID) or voucher lines (FlgT) hold rows of, in
// number order, with their counts and the lines' sums.
QList<UnlistedDepartment> findUnlistedDepartments(store::Database& aLevel, qint64 listed);

// The listed department numbers whose rows in the A level were written by a
// folder that the list now names under another number (`listedPaths`: each
// listed number's path). A department row inserted above others, or two rows
// swapped, leaves them: kept, that folder would be counted twice whenever the
// number it left is not merged again in the same run (no folder, a folder
// missing, a selection cancelled). Found only where the A level knows which
// folder wrote its rows.
QList<UnlistedDepartment> findMovedDepartments(store::Database& aLevel,
                                               const QMap<qint64, QString>& listedPaths);

// What a person is told of them: one line for each, with its number, the
// folder that wrote it when known, its rows per table and its sums.
QString unlistedDepartmentsText(const QList<UnlistedDepartment>& departments);

// Removes every row of these department numbers from the A level, and what is
// recorded of their folders, in one transaction. Returns what was removed,
// counted again inside that transaction.
QList<UnlistedDepartment> removeUnlistedDepartments(store::Database& aLevel,
                                                    const QList<UnlistedDepartment>& departments);

} // namespace marubo
