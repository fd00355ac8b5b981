#pragma once

#include "merge/ConsolidatedSums.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace marubo {

// The consolidated view as a table: 科目コード, 科目名, one column per
// department, 合計; one row per account, then the row 合計. Amounts show with
// thousands separators, negative ones with △ in red.
class SummaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole, // the code, the name or the amount
        TotalRowRole,            // true on the row 合計
    };
    static constexpr int kTextColumns = 2;

    explicit SummaryModel(QObject* parent = nullptr);
    void setSummary(const Summary& summary);
    void clear();
    const Summary& summary() const { return summary_; }
    bool hasSummary() const { return hasSummary_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The amount of a cell in ten-thousandths; none for the text columns.
    std::optional<qint64> amount(int row, int column) const;
    bool isTotalRow(int row) const { return row == summary_.accounts.size(); }
    bool isTotalColumn(int column) const {
        return column == kTextColumns + summary_.columns.size();
    }

private:
    Summary summary_;
    bool hasSummary_ = false;
};

// Sorts the accounts by any column; the row 合計 stays last either way.
class SummarySortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit SummarySortModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// An amount as the windows show it: "1,234", "△1,234.5".
QString shownAmount(qint64 tenThousandths);

} // namespace marubo
