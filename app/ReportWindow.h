#pragma once

#include "merge/ReportSummary.h"
#include "merge/RunReport.h"

#include "OutputServices.h"

#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;

namespace marubo {

class FileChooser;
class MessageBoxes;

namespace controls {
class FrozenColumnsView;
}

// A run's reconciliation report in a window of its own, read only, as an
// accountant reads it: the tab 「概要」 first, one row per department with
// its outcome and the voucher amounts taken and written, a 合計 row and the
// verdict above it; the tab 「明細」 with every column of the report. Amounts
// show thousands separators; the department's number and name stay in view
// when the columns scroll. 「CSV出力…」 writes the tab shown, 「Excel出力…」
// both tabs as sheets of one file, each with the exact numbers. The window
// keeps its own copy of the report, so it outlives the run that made it.
class ReportWindow : public QWidget {
    Q_OBJECT
public:
    // `boxes` (not owned, may be null for the toolkit's) reports the output's failures.
    ReportWindow(const RunReport& report, const QString& title, MessageBoxes* boxes,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    QLabel* verdict;
    QTabWidget* tabs;
    controls::FrozenColumnsView* summaryView; // 「概要」
    controls::FrozenColumnsView* detailView;  // 「明細」
    QPushButton* csvButton;
    QPushButton* excelButton;
    QPushButton* closeButton;
    // Adds the button that opens 集計結果, the merged books, with `open`.
    void offerSummary(std::function<void()> open);
    QPushButton* summaryButton = nullptr;

    const ReportSummary& summary() const { return summary_; }

    // Where the output files are proposed (default: the current directory).
    void setOutputFolder(const QString& folder) { outputs_.setFolder(folder); }
    // Where the file names come from (default: the toolkit's file dialogs); not owned.
    void setFileChooser(FileChooser* chooser) { outputs_.setChooser(chooser); }
    // How a written spreadsheet file is shown (default: the desktop's program).
    void setSheetOpener(std::function<bool(const QString& path)> opener) {
        outputs_.setSheetOpener(std::move(opener));
    }

    // The output, asking where to save it: false when the user cancels or
    // nothing could be written (the failure has been reported).
    bool writeCsv();
    bool writeExcel();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool guarded(const std::function<void()>& work);

    RunReport report_;
    ReportSummary summary_;
    OutputServices outputs_;
    std::unique_ptr<QObject> models_; // owns the tables' models
    QHBoxLayout* buttonRow_ = nullptr;
};

} // namespace marubo
