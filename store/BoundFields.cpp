/*
 * Binds a table for a reader or writer: takes the database's connection, the table's layout from
 * that connection, and the named fields in the order they are named. Without a connection, the
 * table is reported as missing from the folder.
 */
#include "BoundFields.h"

#include "Database.h"
#include "EngineError.h"
#include "FileConnection.h"

#include <QDir>

namespace marubo::store {

BoundFields bindFields(Database& database, const QString& table, const QStringList& fieldNames) {
    auto connection = database.connection(false);
    if (!connection)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("テーブル「%1」がフォルダ「%2」にありません。")
                              .arg(table, QDir::toNativeSeparators(database.directory())));
    BoundFields bound{connection, connection->layout(table), {}};
    if (fieldNames.isEmpty()) {
        bound.fields = bound.layout.fields;
        return bound;
    }
    // The first unknown name throws NotFound, so no partial binding is returned. A name given
    // twice is bound twice.
    for (const QString& name : fieldNames) {
        const qsizetype index = bound.layout.fieldIndex(name);
        if (index < 0)
            throw EngineError(
                EngineError::Kind::NotFound,
                QStringLiteral("テーブル「%1」に項目「%2」がありません（フォルダ「%3」）。")
                    .arg(table, name, QDir::toNativeSeparators(connection->folder())));
        bound.fields << bound.layout.fields[index];
    }
    return bound;
}

} // namespace marubo::store
