#pragma once

#include "FilterExpression.h"
#include "TableLayout.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace marubo::store {

// The order a table's rows are read in and the filter that chooses them, as
// SQL for the table's layout: the index's fields (or the listed fields, or the
// primary key), then what orders the rows that tie on them: the rest of the
// primary key where they begin it, else the row id.
struct RowOrder {
    QStringList sortFields;
    QString orderSql;         // "sort fields..., rest of the key" or "sort fields..., rowid"
    QString whereSql;         // empty when the rows are not filtered
    QVariantList binds;       // the filter's literals, in order
    QStringList filterFields; // the fields the filter names, in lower case
};

// `indexName` names a secondary index; else `indexFieldNames` lists fields
// ("kamoku_CD;hojo_CD"); `filter` may be null or empty. Throws
// EngineError(NotFound) for an index or field the table lacks.
RowOrder resolveRowOrder(const TableLayout& layout, const QString& tableName,
                         const QString& indexName, const QString& indexFieldNames,
                         const FilterExpression* filter);

} // namespace marubo::store
