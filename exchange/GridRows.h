#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace marubo::store {
class DataSet;
class Field;
} // namespace marubo::store

namespace marubo::exchange {

// A column of a grid that takes part in an exchange.
struct ExchangeColumn {
    qsizetype position = 0; // its place in the grid's column list
    QString title;          // the grid's title of the column
    QString fieldName;      // the field it shows; empty when none
};

// Walks the rows of a data set for an export, in its order from the first
// row. Meanwhile the views bound to it are left alone; at the end the data set
// is back on its first row and its views are told once.
class RowWalk {
public:
    RowWalk(store::DataSet& data, const QList<ExchangeColumn>& columns);
    ~RowWalk();
    RowWalk(const RowWalk&) = delete;
    RowWalk& operator=(const RowWalk&) = delete;

    qint64 rowCount() const { return rowCount_; }
    bool atEnd();
    void next();
    // The texts of the current row, column by column, as the grid shows them
    // (display formats applied); none for a column without a field.
    QList<std::optional<QString>> texts() const;

private:
    store::DataSet& data_;
    QList<store::Field*> fields_;
    qint64 rowCount_ = 0;
};

} // namespace marubo::exchange
