#pragma once

#include <QTableView>

namespace marubo::controls {

// A read-only table view whose first columns stay in view while the others
// scroll sideways, as a spreadsheet's frozen panes: a second view of the same
// model lies over the left edge and shows only those columns, scrolling up
// and down with the main view, with the same widths, rows and current cell.
// It follows the model when its columns change; with sorting on, a title of
// either part sorts the whole table, and a double-click in either part is the
// table's.
class FrozenColumnsView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenColumnsView(int frozenColumns, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setSortingEnabled(bool enable);
    // The view that shows the frozen columns.
    QTableView* frozenView() const { return frozen_; }
    int frozenColumns() const { return frozenColumns_; }
    // A frozen cell is always in view sideways: only its row is scrolled to.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    void followModel(); // the frozen columns and the row heights, after the model changed
    void placeFrozenView();
    int frozenWidth() const;

    QTableView* frozen_;
    int frozenColumns_;
    bool syncingSort_ = false;
};

} // namespace marubo::controls
