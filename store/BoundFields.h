#pragma once

#include "TableLayout.h"

#include <QStringList>
#include <memory>

namespace marubo::store {

class Database;
class FileConnection;

// A table of a folder as a reader or writer binds it: the folder's file, the
// table's layout, and the fields asked for (every field, in table order, when
// none are named).
struct BoundFields {
    std::shared_ptr<FileConnection> connection;
    TableLayout layout;
    QList<FieldDef> fields;
};

// Throws EngineError(NotFound) naming the table, field or folder that is missing.
BoundFields bindFields(Database& database, const QString& table, const QStringList& fieldNames);

} // namespace marubo::store
