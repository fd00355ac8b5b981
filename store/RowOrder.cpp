#include "RowOrder.h"

#include "EngineError.h"
#include "SqlLexer.h"

#include <algorithm>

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
    // Rows that tie on the sort fields come in a fixed order. Where the sort
    // fields begin the primary key (or the key begins them), the rest of the
    // key gives that order and the key's index gives the rows sorted: a row id
    // after them would make SQLite sort again what the index already orders.
    // Elsewhere the row id does.
    const QStringList& key = layout.primaryKey;
    const auto sameField = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const qsizetype common = std::min(order.sortFields.size(), key.size());
    qsizetype shared = 0;
    while (shared < common && sameField(order.sortFields[shared], key[shared]))
        ++shared;
    if (!key.isEmpty() && shared == common) {
        for (qsizetype i = order.sortFields.size(); i < key.size(); ++i)
            columns << quoteIdentifier(key[i]);
    } else {
        columns << QStringLiteral("rowid");
    }
    order.orderSql = columns.join(QStringLiteral(", "));
    return order;
}

} // namespace marubo::store
