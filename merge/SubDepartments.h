#pragma once

#include "store/Database.h"

#include <QList>
#include <QString>

namespace marubo {

// The selected sub-departments: input ones marked for the aggregation.
QString selectedSubDepartmentsSql();

// The codes of the selected sub-departments of the B level, ascending, read
// once after the selection. A selected row without a code or with a negative
// one (the selection never marks such a row; only a hand-set mark does) takes
// no part: no ratio column and no tag belongs to it. A code that FlgT cannot
// hold stops the merge.
QList<qint64> readSelectedSubDepartments(store::Database& bLevel);

// Where the messages say a value of the B level was read.
QString bLevelPlace(const store::Database& bLevel, const QString& table);

} // namespace marubo
