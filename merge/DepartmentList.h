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
// other departments' numbers: every row needs a code, no code may be negative
// or repeated, and the listed rows must be numbered 1, 2, 3, ...
// `listed` is the list in the order the run walks it. Returns the message that
// names the rows to correct, or an empty text.
QString departmentNumberingProblem(store::Database& aLevel, const QList<ListedDepartment>& listed);

// Whether two folders are one: the same folder reached by other names,
// symbolic links or mounts included.
bool sameFolder(const QString& one, const QString& other);

} // namespace marubo
