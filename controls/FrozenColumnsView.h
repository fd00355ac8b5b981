#pragma once

#include <QTableView>

namespace marubo::controls {

// A table view whose first columns stay in place while the others scroll
// sideways, as a spreadsheet's frozen panes do: a second view over the same
// model and selection lies over the left edge and scrolls up and down with
// the table. Sorting by a title of either part sorts the whole table.
class FrozenColumnsView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenColumnsView(int frozenColumns, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setSortingEnabled(bool enable);
    // A frozen cell brings only its row into sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The view of the frozen columns (for its signals and for tests).
    QTableView* frozenView() const { return frozen_; }
    int frozenColumns() const { return frozenColumns_; }
    // The width the frozen columns take.
    int frozenWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    void showFrozenColumnsOnly();
    void placeFrozen();

    QTableView* frozen_;
    int frozenColumns_;
    bool syncingSort_ = false;
};

} // namespace marubo::controls
