#pragma once

#include <QTableView>

namespace marubo::controls {

// A read-only table view whose first columns stay in view while the others
// scroll sideways, as a spreadsheet's frozen panes: a second view of the same
// model lies over the left edge and shows only those columns, scrolling up
// and down with the main view, with the same widths, rows and current cell.
class FrozenColumnsView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenColumnsView(int frozenColumns, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The view that shows the frozen columns.
    QTableView* frozenView() const { return frozen_; }
    int frozenColumns() const { return frozenColumns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void placeFrozenView();
    int frozenWidth() const;

    QTableView* frozen_;
    int frozenColumns_;
};

} // namespace marubo::controls
