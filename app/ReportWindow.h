#pragma once

#include "merge/RunReport.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;

namespace marubo {

class MessageBoxes;

namespace controls {
class DataSetModel;
class TLibXGrid;
} // namespace controls

// A run's reconciliation report in a grid of its own window, read only, with
// the grid's CSV and spreadsheet output on its context menu. The window keeps
// its own copy of the report, so it outlives the run that made it.
class ReportWindow : public QWidget {
    Q_OBJECT
public:
    // `boxes` (not owned, may be null for the toolkit's) reports the output's failures.
    ReportWindow(const RunReport& report, const QString& title, MessageBoxes* boxes,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    controls::TLibXGrid* grid;
    // Adds the button that opens 集計結果, the merged books, with `open`.
    void offerSummary(std::function<void()> open);
    QPushButton* summaryButton = nullptr;

private:
    QTemporaryDir folder_;
    store::Session session_;
    store::Table table_;
    std::unique_ptr<controls::DataSetModel> model_;
};

} // namespace marubo
