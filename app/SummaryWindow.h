#pragma once

#include "FigureLinesWindow.h"
#include "SummaryModel.h"

#include "OutputServices.h"
#include <QMap>
#include <QTimer>

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace marubo {

class FileChooser;
class MessageBoxes;

namespace controls {
class FrozenColumnsView;
}

// 「集計結果」: the merged books of an A level, account by department, for one
// measure at a time; read only. The sums are computed away from the window's
// thread (all measures in one pass over the lines), with progress and a way to
// stop; a double-click on a figure shows the voucher lines behind it; the
// context menu writes the table as CSV or as a spreadsheet.
class SummaryWindow : public QWidget {
    Q_OBJECT
public:
    // `boxes` (not owned, may be null for the toolkit's) shows failures.
    SummaryWindow(const QString& aLevel, MessageBoxes* boxes, QWidget* parent = nullptr);
    ~SummaryWindow() override;

    const QString& aLevel() const { return aLevel_; }
    // Reads the A level again (after a run changed it).
    void refresh();
    bool busy() const;
    // Stops a computation under way; the table stays empty until refresh().
    void stop();
    SummaryMeasure measure() const;
    void setMeasure(SummaryMeasure measure);
    // The figures shown, while there are any.
    const SummaryModel& model() const { return *model_; }

    // Where file names come from (default: the toolkit's dialogs) and how a
    // written spreadsheet is shown (default: the desktop's program); not owned.
    void setFileChooser(FileChooser* chooser) { outputs_.setChooser(chooser); }
    void setSheetOpener(std::function<bool(const QString& path)> opener) {
        outputs_.setSheetOpener(std::move(opener));
    }
    // Where the output files are proposed (default: the current directory).
    void setOutputFolder(const QString& folder) { outputs_.setFolder(folder); }
    // The lines behind the figure at a cell of the table (the sorted view's
    // row and column); opens their window. False when the cell has none.
    bool openFigure(const QModelIndex& index);
    FigureLinesWindow* linesWindow() const { return linesWindow_.get(); }
    void exportCsv();
    void exportSheet();

    controls::FrozenColumnsView* table;
    QComboBox* measureBox;
    QPushButton* refreshButton;
    QPushButton* stopButton;
    QProgressBar* progressBar;
    QLabel* folderLabel;
    QLabel* statusLabel;

Q_SIGNALS:
    // The sums are shown, or their failure reported.
    void computed();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Job;
    void finished();
    void showMeasure();
    void showProgress();
    QString proposedFile(const QString& suffix) const;
    void report(const QString& text);

    QString aLevel_;
    OutputServices outputs_;
    SummaryModel* model_;
    SummarySortModel* sorted_;
    std::shared_ptr<Job> job_;
    QThread* thread_ = nullptr;
    QTimer progressTimer_;
    QMap<SummaryMeasure, Summary> summaries_;
    QMap<SummaryMeasure, QString> failures_;
    std::unique_ptr<FigureLinesWindow> linesWindow_;
};

} // namespace marubo
