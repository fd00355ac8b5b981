/*
 * Keeps a second table view over the left edge of this one, so that the first frozenColumns_
 * columns stay put while the rest scroll sideways. Both views share the model and the selection
 * model. Their vertical scroll bars, header section sizes and sort indicators are linked both
 * ways. placeFrozenView copies the frozen widths and sets the overlay's size after each resize,
 * geometry update, frozen-column resize or model change. The model must be set through this
 * class's setModel for the overlay to receive it.
 */
#include "FrozenColumnsView.h"

#include <QHeaderView>
#include <QScrollBar>

namespace marubo::controls {

FrozenColumnsView::FrozenColumnsView(int frozenColumns, QWidget* parent)
    : QTableView(parent), frozen_(new QTableView(this)), frozenColumns_(frozenColumns) {
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setEditTriggers(NoEditTriggers);
    frozen_->setSelectionBehavior(SelectRows);
    frozen_->setSelectionMode(SingleSelection);
    frozen_->setWordWrap(false);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    frozen_->setContextMenuPolicy(Qt::NoContextMenu); // the owner's menu serves both parts
    // The overlay paints above the main view's cells, hiding the scrolled columns that pass
    // beneath it.
    viewport()->stackUnder(frozen_);

    // Rows scroll together, whichever view the wheel turns.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // The two-way link does not loop: setValue with the value a scroll bar already has emits no
    // valueChanged.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                // Only frozen widths are copied; a change also moves the overlay's right edge.
                if (column < frozenColumns_) {
                    frozen_->setColumnWidth(column, size);
                    placeFrozenView();
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { frozen_->setRowHeight(row, size); });
    // One sort indicator for the whole table, whichever part's title was clicked.
    auto follow = [this](QHeaderView* other) {
        return [this, other](int section, Qt::SortOrder order) {
            // Setting the other header's indicator emits that header's own signal, which comes
            // back into the other lambda; the flag stops that echo.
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
    // Signal-to-signal connections re-emit the overlay's clicks as this view's own.
    connect(frozen_, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
    connect(frozen_, &QTableView::activated, this, &QTableView::activated);
}

void FrozenColumnsView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    // Must follow both setModel calls, since setModel gives each view a new selection model;
    // sharing this one gives both parts the same current cell and selected row.
    frozen_->setSelectionModel(selectionModel());
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenColumnsView::followModel);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FrozenColumnsView::followModel);
        connect(model, &QAbstractItemModel::columnsInserted, this, &FrozenColumnsView::followModel);
    }
    followModel();
    frozen_->show();
}

void FrozenColumnsView::setSortingEnabled(bool enable) {
    QTableView::setSortingEnabled(enable);
    frozen_->setSortingEnabled(enable);
}

void FrozenColumnsView::followModel() {
    const QAbstractItemModel* shown = model();
    // For example, with 2 frozen of 5 columns, the overlay hides columns 2, 3 and 4.
    if (shown)
        for (int column = 0; column < shown->columnCount(); ++column)
            frozen_->setColumnHidden(column, column >= frozenColumns_);
    const int rowHeight = verticalHeader()->defaultSectionSize();
    frozen_->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Only rows whose height differs from the default are copied.
    for (int row = 0; shown && row < shown->rowCount(); ++row)
        if (this->rowHeight(row) != rowHeight)
            frozen_->setRowHeight(row, this->rowHeight(row));
    frozen_->verticalHeader()->setHidden(verticalHeader()->isHidden());
    placeFrozenView();
}

int FrozenColumnsView::frozenWidth() const {
    int width = 0;
    // Stopping at the model's column count means that a frozen count larger than the model's
    // columns adds only the columns that exist.
    for (int column = 0; column < frozenColumns_ && model() && column < model()->columnCount();
         ++column)
        width += columnWidth(column);
    return width;
}

void FrozenColumnsView::placeFrozenView() {
    for (int column = 0; column < frozenColumns_; ++column)
        frozen_->setColumnWidth(column, columnWidth(column));
    frozen_->verticalHeader()->setHidden(verticalHeader()->isHidden());
    frozen_->verticalHeader()->setFixedWidth(verticalHeader()->width());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // The overlay covers the row header and the frozen columns, inside the frame, and reaches down
    // over the title row.
    const int header = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    frozen_->setGeometry(frameWidth(), frameWidth(), header + frozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void FrozenColumnsView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozenView();
}

void FrozenColumnsView::updateGeometries() {
    QTableView::updateGeometries();
    placeFrozenView();
}

QModelIndex FrozenColumnsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // A cell that would come to lie under the frozen columns is scrolled out from under them.
    if (action == MoveLeft && current.column() >= frozenColumns_) {
        const int left = columnViewportPosition(current.column());
        if (left < frozenWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenWidth());
    }
    return current;
}

void FrozenColumnsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    // The sideways position is put back, so moving to a frozen cell never scrolls the other
    // columns.
    if (index.column() < frozenColumns_)
        horizontalScrollBar()->setValue(across);
}

} // namespace marubo::controls
