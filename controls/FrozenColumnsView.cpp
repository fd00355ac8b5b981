#include "FrozenColumnsView.h"

#include <QHeaderView>
#include <QScrollBar>

namespace marubo::controls {

FrozenColumnsView::FrozenColumnsView(int frozenColumns, QWidget* parent)
    : QTableView(parent), frozen_(new QTableView(this)), frozenColumns_(frozenColumns) {
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setContextMenuPolicy(Qt::NoContextMenu); // the table's own menu shows instead
    viewport()->stackUnder(frozen_);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                if (logical < frozenColumns_) {
                    frozen_->setColumnWidth(logical, size);
                    placeFrozen();
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // One sort indicator for the whole table, whichever part's title was clicked.
    auto follow = [this](QHeaderView* other) {
        return [this, other](int section, Qt::SortOrder order) {
            if (syncingSort_)
                return;
            syncingSort_ = true;
            other->setSortIndicator(section, order);
            syncingSort_ = false;
        };
    };
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            follow(frozen_->horizontalHeader()));
    connect(frozen_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            follow(horizontalHeader()));
    // A click in the frozen part is a click in the table.
    connect(frozen_, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
}

void FrozenColumnsView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this,
                &FrozenColumnsView::showFrozenColumnsOnly);
        connect(model, &QAbstractItemModel::columnsInserted, this,
                &FrozenColumnsView::showFrozenColumnsOnly);
        connect(model, &QAbstractItemModel::layoutChanged, this,
                &FrozenColumnsView::showFrozenColumnsOnly);
    }
    showFrozenColumnsOnly();
}

void FrozenColumnsView::setSortingEnabled(bool enable) {
    QTableView::setSortingEnabled(enable);
    frozen_->setSortingEnabled(enable);
}

void FrozenColumnsView::showFrozenColumnsOnly() {
    QAbstractItemModel* shown = model();
    const int columns = shown ? shown->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        frozen_->setColumnHidden(column, column >= frozenColumns_);
        if (column < frozenColumns_)
            frozen_->setColumnWidth(column, columnWidth(column));
    }
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    const int rows = shown ? shown->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        if (rowHeight(row) != verticalHeader()->defaultSectionSize())
            frozen_->setRowHeight(row, rowHeight(row));
    placeFrozen();
}

int FrozenColumnsView::frozenWidth() const {
    int width = 0;
    for (int column = 0; column < frozenColumns_; ++column)
        if (!isColumnHidden(column))
            width += columnWidth(column);
    return width;
}

void FrozenColumnsView::placeFrozen() {
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void FrozenColumnsView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozen();
}

void FrozenColumnsView::updateGeometries() {
    QTableView::updateGeometries();
    placeFrozen();
}

QModelIndex FrozenColumnsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // A cell moved to on the left must come out from under the frozen part.
    if (action == MoveLeft && current.column() >= frozenColumns_) {
        const int hidden = frozenWidth() - visualRect(current).left();
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
    return current;
}

void FrozenColumnsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.column() >= frozenColumns_ || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // A frozen cell is always in sight sideways: only its row is brought up.
    const int beside = columnAt(frozenWidth() + 1);
    if (beside >= 0)
        QTableView::scrollTo(index.siblingAtColumn(beside), hint);
}

} // namespace marubo::controls
