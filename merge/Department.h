#pragma once

#include "store/Database.h"

#include <QList>
#include <QString>

namespace marubo {

// What the work-data build of one department needs, passed to each step.
struct DepartmentInput {
    qint64 number = 0;            // d: the row's position in the A level's list, from 1
    QString folder;               // the B level's folder, with a trailing separator
    store::Database& bLevel;      // a handle pointed at that folder
    store::Database& work;        // the work folder
    QList<qint64> subDepartments; // the selected sub-departments, in ascending code
};

} // namespace marubo
