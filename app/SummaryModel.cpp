/*
 * Presents a Summary as a sortable table while keeping sorting from moving the total row.
 * SummaryModel lays out two text columns, one column per Summary column and a 合計 column, with one
 * row per account plus the 合計 row. amount() is the single place that maps a cell to the Summary's
 * figures, and data() derives text, colour, sorting and tooltips from it. SummarySortModel sorts
 * on SortRole, which carries raw amounts so that numbers compare as numbers.
 */
#include "SummaryModel.h"

#include "exchange/AmountTable.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace marubo {

namespace {

const QColor kNegative(200, 0, 0);
const QColor kTotalBackground(240, 240, 232);

} // namespace

QString shownAmount(qint64 tenThousandths) {
    return exchange::groupedAmountText(tenThousandths, QStringLiteral("△"));
}

SummaryModel::SummaryModel(QObject* parent) : QAbstractTableModel(parent) {}

void SummaryModel::setSummary(const Summary& summary) {
    // A full reset is used because the number of columns can differ with each Summary.
    beginResetModel();
    summary_ = summary;
    hasSummary_ = true;
    endResetModel();
}

void SummaryModel::clear() {
    beginResetModel();
    summary_ = Summary{};
    hasSummary_ = false;
    endResetModel();
}

int SummaryModel::rowCount(const QModelIndex& parent) const {
    // There are no rows at all until a summary is set, so an empty window shows no 合計 line.
    // Otherwise the count is the accounts plus one total row.
    return parent.isValid() || !hasSummary_ ? 0 : int(summary_.accounts.size()) + 1;
}

int SummaryModel::columnCount(const QModelIndex& parent) const {
    // Two text columns, one per Summary column, plus one total column: three departments give six
    // columns.
    return parent.isValid() || !hasSummary_ ? 0 : kTextColumns + int(summary_.columns.size()) + 1;
}

// Returns nothing for the text columns and for cells outside the table. A row equal to
// accounts.size() is the total row. With three departments, column 4 gives c = 2, a department
// cell, and column 5 is the total column.
std::optional<qint64> SummaryModel::amount(int row, int column) const {
    if (column < kTextColumns || row < 0 || row > summary_.accounts.size() ||
        column >= columnCount())
        return std::nullopt;
    const qsizetype c = column - kTextColumns;
    const bool totalColumn = isTotalColumn(column);
    if (isTotalRow(row))
        return totalColumn ? summary_.total : summary_.columnTotals[size_t(c)];
    return totalColumn ? summary_.rowTotals[size_t(row)] : summary_.cell(row, c);
}

QVariant SummaryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    // A cell is styled as a total when it lies on the 合計 row or in the 合計 column.
    const bool total = isTotalRow(row) || isTotalColumn(column);
    const std::optional<qint64> value = amount(row, column);
    switch (role) {
    case Qt::DisplayRole:
        if (value)
            return shownAmount(*value);
        // On the total row, only the first column carries a label.
        if (isTotalRow(row))
            return column == 0 ? QStringLiteral("合計") : QString();
        // Column 0 shows the account's code and column 1 its name.
        return column == 0 ? summary_.accounts[row].code : summary_.accounts[row].name;
    case SortRole:
        if (value)
            return *value;
        return data(index, Qt::DisplayRole);
    case TotalRowRole:
        return isTotalRow(row);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(value ? Qt::AlignRight | Qt::AlignVCenter
                                         : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Only negative amounts are drawn in red; zero and positive amounts keep the default
        // colour.
        if (value && *value < 0)
            return QBrush(kNegative);
        return {};
    case Qt::BackgroundRole:
        if (total)
            return QBrush(kTotalBackground);
        return {};
    case Qt::FontRole:
        if (total) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        // An account that has a code but an empty name gets a tooltip saying it is missing from
        // the account list.
        if (!isTotalRow(row) && column == 1 && summary_.accounts[row].hasCode &&
            summary_.accounts[row].name.isEmpty())
            return QStringLiteral("科目の一覧にない科目です（伝票明細にだけあります）。");
        // Only the line measures' figures have lines behind them.
        if (value && readsLines(summary_.measure))
            return QStringLiteral("ダブルクリックで元の伝票明細を表示します。");
        return {};
    default:
        return {};
    }
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return QStringLiteral("科目コード");
        if (section == 1)
            return QStringLiteral("科目名");
        if (isTotalColumn(section))
            return QStringLiteral("合計");
        return summary_.columns[section - kTextColumns].title();
    }
    if (role == Qt::ToolTipRole && section >= kTextColumns && !isTotalColumn(section)) {
        const SummaryColumn& column = summary_.columns[section - kTextColumns];
        if (!column.listed)
            return QStringLiteral("部門の一覧にない部門番号です。");
        return column.folder.isEmpty() ? QString()
                                       : QStringLiteral("フォルダ：%1").arg(column.folder);
    }
    return {};
}

SummarySortModel::SummarySortModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(SummaryModel::SortRole);
}

bool SummarySortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // The proxy reverses the answers for a descending order: the row 合計 is
    // "largest" going up and "smallest" going down, so that it stays last.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    // Worked through: ascending, lessThan(合計, x) is false, so 合計 follows x. Descending, it is
    // true, and the proxy's reversal puts 合計 after x again.
    if (left.data(SummaryModel::TotalRowRole).toBool())
        return descending;
    if (right.data(SummaryModel::TotalRowRole).toBool())
        return !descending;
    const QVariant a = left.data(SummaryModel::SortRole);
    const QVariant b = right.data(SummaryModel::SortRole);
    // Two amounts compare numerically. Any other pair compares by its text.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        return a.toLongLong() < b.toLongLong();
    return a.toString() < b.toString();
}

} // namespace marubo
