#pragma once

#include "merge/RunHistory.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTableWidget;

namespace marubo {

// The runs recorded in a start-up directory, newest first: when each started,
// on which A level, how it ended and which departments it merged. "元に戻す"
// puts the chosen run's saved state back; "報告" shows its report (a restore's
// record has none: the button is off while one is chosen).
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(const QString& startDir, QWidget* parent = nullptr);

    QTableWidget* list;
    QPushButton* restoreButton;
    QPushButton* reportButton;
    QPushButton* closeButton;

    // What the buttons do with the chosen run's number; set by the window.
    std::function<void(int)> restore;
    std::function<void(int)> showReport;

    // Reads the records again.
    void reload();
    // The number of the chosen run; 0 when none is chosen.
    int chosenRun() const;

private:
    void chosenRunChanged();

    RunHistory history_;
    QList<RunRecord> records_;
};

} // namespace marubo
