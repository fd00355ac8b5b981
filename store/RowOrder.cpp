#include "RowOrder.h"

#include "EngineError.h"
#include "SqlLexer.h"

namespace marubo::store {

RowOrder resolveRowOrder(const TableLayout& layout, const QString& tableName,
                         const QString& indexName, const QString& indexFieldNames,
                         const FilterExpression* filter) {
    const auto layoutField = [&layout](const QString& name) -> const FieldDef* {
        const qsizetype index = layout.fieldIndex(name);
        return index < 0 ? nullptr : &layout.fields[index];
    };
    RowOrder order;
    if (!indexName.isEmpty()) {
        const IndexDef* index = layout.findIndex(indexName);
        if (!index)
            throw EngineError(EngineError::Kind::NotFound,
                              QStringLiteral("テーブル「%1」に索引「%2」がありません。")
                                  .arg(tableName, indexName));
        order.sortFields = index->fields;
    } else if (!indexFieldNames.isEmpty()) {
        for (const QString& part : indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const FieldDef* def = layoutField(part.trimmed());
            if (!def)
                throw EngineError(EngineError::Kind::NotFound,
                                  QStringLiteral("テーブル「%1」に並び順の項目「%2」がありません。")
                                      .arg(tableName, part.trimmed()));
            order.sortFields << def->name;
        }
    } else {
        order.sortFields = layout.primaryKey;
    }
    if (filter && !filter->isEmpty()) {
        order.whereSql = filter->toSql(layoutField, order.binds, tableName);
        for (const QString& name : filter->fieldNames())
            order.filterFields << name.toLower();
    }
    QStringList columns;
    for (const QString& field : order.sortFields)
        columns << quoteIdentifier(field);
    columns << QStringLiteral("rowid");
    order.orderSql = columns.join(QStringLiteral(", "));
    return order;
}

} // namespace marubo::store
