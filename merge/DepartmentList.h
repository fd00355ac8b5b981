#pragma once

#include "store/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace marubo {

// A row of the department list as the run walks it.
struct ListedDepartment {
    QVariant code;
    QString name;
    QString path;
};

// A department's number is its row's position in the A level's list (BUMON,
// code > 0, in code order), and the A level keeps its rows by that number. A
// list whose codes no longer match the positions would write departments under
// other departments' numbers: the listed rows must be numbered 1, 2, 3, ...,
// no code given twice. `listed` is the list in the order the run walks it.
// Returns the message that names the rows to correct, or an empty text.
QString departmentNumberingProblem(store::Database& aLevel, const QList<ListedDepartment>& listed);

// The rows of BUMON the list does not show because their code is empty or
// negative: no departments, so no run merges them. The window cannot show
// them, so they never stop a run; the confirmation mentions them.
QList<ListedDepartment> hiddenDepartmentRows(store::Database& aLevel);
// The note on them for the confirmation; empty when there are none.
QString hiddenRowsNote(const QList<ListedDepartment>& hidden);

// Whether two folders are one: the same folder reached by other names,
// symbolic links or mounts included.
bool sameFolder(const QString& one, const QString& other);

} // namespace marubo
