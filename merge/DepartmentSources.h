#pragma once

#include "store/Database.h"

#include <QMap>
#include <QString>

namespace marubo {

// Which folder wrote each department's rows into the A level last.
//
// It is kept in the A level's own file, as a table of ours beside the
// accounting package's tables (whose layouts stay as they are): so every
// start-up directory, on any PC, sees the same answer; it is written in the
// same transaction as the department's rows, so it never disagrees with them;
// and a restore of the A level brings it back together with them.
struct DepartmentSource {
    QString folder;   // absolute, as the run resolved the list's path
    QString name;     // the department's name in the list then
    QString written;  // when, ISO 8601
    QString identity; // of the folder's data file then (empty when not known)
};

// The table's name in the A level.
QString departmentSourcesTable();

// Records that `folder` wrote department `department` now. Runs inside the
// caller's transaction on `aLevel`; creates the table when missing.
void recordDepartmentSource(store::Database& aLevel, qint64 department, const QString& folder,
                            const QString& name);

// Forgets the departments numbered from `first` to `last`, inside the caller's
// transaction.
void forgetDepartmentSources(store::Database& aLevel, qint64 first, qint64 last);

// The recorded sources by department number; empty when the A level has no
// such table (it was merged by an earlier version, or never). Rows that do not
// name a department number and a folder are passed over.
QMap<qint64, DepartmentSource> readDepartmentSources(store::Database& aLevel);

// The folder a list's path names, absolute (a relative path is relative to the
// current directory, the start-up directory), cleaned, with native separators.
QString absoluteSourceFolder(const QString& listedPath);

// Whether the recorded folder is the folder the list now names: the same
// folder on disk (links and other names included), or the same path when
// either is missing.
bool sameSource(const QString& recorded, const QString& listedPath);
// The same, or the very data file the source wrote from, now reached by
// another name (the folder renamed, a link to it removed).
bool sameSource(const DepartmentSource& recorded, const QString& listedPath);

} // namespace marubo
