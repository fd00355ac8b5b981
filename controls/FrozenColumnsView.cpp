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
    viewport()->stackUnder(frozen_);

    // Rows scroll together, whichever view the wheel turns.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (column < frozenColumns_) {
                    frozen_->setColumnWidth(column, size);
                    placeFrozenView();
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { frozen_->setRowHeight(row, size); });
}

void FrozenColumnsView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    if (model)
        for (int column = 0; column < model->columnCount(); ++column)
            frozen_->setColumnHidden(column, column >= frozenColumns_);
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->verticalHeader()->setHidden(verticalHeader()->isHidden());
    placeFrozenView();
    frozen_->show();
}

int FrozenColumnsView::frozenWidth() const {
    int width = 0;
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
    // A frozen cell is always in view sideways: only its row is scrolled to.
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() < frozenColumns_)
        horizontalScrollBar()->setValue(across);
}

} // namespace marubo::controls
