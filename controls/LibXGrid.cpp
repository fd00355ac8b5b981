/*
 * Connects the grid to the exchange routines. CopyCsvFile, LoadCsvFile and CopyExcel each require
 * a data set in Browse state, build exchange columns from the header, open the progress window,
 * and hand OperationProgress (plus ImportReports for imports) to the exchange call. Each then
 * closes the window and reports any ExchangeError or EngineError. progress_ is their shared state:
 * openProgress disables the containing window and fills progress_, OperationProgress moves the bar
 * and reads CancelFlg (set by the cancel button), and closeProgress re-enables the window and
 * resets progress_. The context menu picks a file and, for the CSV items, lends it to FCSVFileName
 * for that one call through runOnFile.
 */
#include "LibXGrid.h"

#include "DesktopOpener.h"
#include "FileChooser.h"
#include "MessageBoxes.h"
#include "ProgressWindow.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "exchange/ExchangeError.h"
#include "exchange/SheetExport.h"
#include "exchange/SheetText.h"
#include "store/DataSet.h"
#include "store/EngineError.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>

namespace marubo::controls {

namespace {

// Captions of the progress window, and the label it shows until the first count replaces it.
const QString kExporting = QStringLiteral("データ出力中");
const QString kImporting = QStringLiteral("データ読込中");
const QString kPreparing = QStringLiteral("準備中");

// Line reports shown one by one during an import; the rest are counted.
constexpr int kShownLineReports = 10;
// Pending events are processed at least this often while rows go by.
constexpr int kEventsEveryMs = 50;

// The size in points of a font given in points or in pixels.
double pointSize(const QFont& font) {
    // pointSizeF is not positive for a font given in pixels; pixels are then taken at 96 per inch,
    // so 16 px gives 12 points.
    const double points = font.pointSizeF();
    return points > 0 ? points : font.pixelSize() * 72.0 / 96.0;
}

} // namespace

// The progress window as the exchange's progress: the bar follows the rows,
// the label shows the count every ten rows, pending events are processed
// then (and at least every kEventsEveryMs), and the cancel button stops the work.
class TLibXGrid::OperationProgress : public exchange::Progress {
public:
    explicit OperationProgress(TLibXGrid& grid) : grid_(grid) {}
    // total is clamped to INT_MAX because the bar's range is an int; this replaces the busy range
    // 0..0 that openProgress set.
    void begin(qint64 total) override {
        if (grid_.progress_.bar)
            grid_.progress_.bar->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        // The event timer counts from the start of the rows, not from when the window opened.
        grid_.progress_.sinceEvents.start();
    }
    // The bar is left alone while its maximum is 0, whether that is the busy range or an empty
    // total. With done 30 the label shows "30 / total" and events are processed; with done 31,
    // events are processed only if 50 ms have passed.
    bool advance(qint64 done) override {
        auto& progress = grid_.progress_;
        progress.counter = int(qMin<qint64>(done, INT_MAX));
        if (progress.bar && progress.bar->maximum() > 0)
            progress.bar->setValue(qMin(progress.counter, progress.bar->maximum()));
        const bool tenth = progress.counter % 10 == 0;
        if (tenth)
            grid_.showCount();
        if (tenth || progress.sinceEvents.elapsed() >= kEventsEveryMs) {
            QCoreApplication::processEvents(); // lets the cancel button be pressed
            progress.sinceEvents.start();
        }
        // False once the cancel button or Esc has set CancelFlg during processEvents; the exchange
        // stops on that answer.
        return !grid_.CancelFlg;
    }
    // Shows the final count even when it is not a multiple of ten, for example 37 rows.
    void end(qint64 done) override {
        grid_.progress_.counter = int(qMin<qint64>(done, INT_MAX));
        grid_.showCount();
        QCoreApplication::processEvents();
    }

private:
    TLibXGrid& grid_;
};

// The import's reports as the grid's reports: a title without a field always,
// lines when reports are on, the first few one by one and the rest at the end.
class TLibXGrid::ImportReports : public exchange::ImportReports {
public:
    explicit ImportReports(TLibXGrid& grid) : grid_(grid) {}
    // Passed with always set, so it is shown even while FShowErrDlg is off.
    void unknownColumn(const QString& title) override {
        grid_.report(QStringLiteral("ＣＳＶ項目（%1）がデータ項目にありません。").arg(title), true);
    }
    void refusedLine(qint64, const QString& message) override {
        // With 13 refused lines, the first 10 get a box each and reportTheRest later gives one box
        // for the other 3.
        if (shown_ < kShownLineReports) {
            ++shown_;
            grid_.report(message);
        } else {
            ++unshown_;
        }
    }
    // Called after the import, whether it succeeded or failed; it shows nothing when every refused
    // line already had its own box.
    void reportTheRest() {
        if (unshown_ > 0)
            grid_.report(QStringLiteral("ほかに%1行を読み込みできませんでした。").arg(unshown_));
    }

private:
    TLibXGrid& grid_;
    int shown_ = 0;
    qint64 unshown_ = 0;
};

TLibXGrid::TLibXGrid(QWidget* parent) : TLibGrid(parent) {
    // The default output folder is the current directory at construction time; the owned boxes,
    // chooser and desktop opener back the setters' null arguments.
    outputFolder_ = QDir::currentPath();
    FCSVFileName = CsvFilePath(QString());
    ownBoxes_ = std::make_unique<DialogMessageBoxes>();
    boxes_ = ownBoxes_.get();
    ownChooser_ = std::make_unique<DialogFileChooser>();
    chooser_ = ownChooser_.get();
    sheetOpener_ = openWithDesktop;
}

TLibXGrid::~TLibXGrid() {
    closeProgress();
}

// An empty path is resolved again on each call, so a CSV folder created later, or a changed
// current directory, is picked up.
QString TLibXGrid::CsvFilePath(const QString& path) {
    if (!path.isEmpty())
        return path;
    return exchangeFileIn(QDir::currentPath());
}

QString TLibXGrid::exchangeFileIn(const QString& folder) {
    const QString name = QStringLiteral("TMP$$$.CSV");
    const QDir start(folder);
    const QString csvFolder = start.filePath(QStringLiteral("CSV"));
    // With folder /w containing a folder CSV this gives /w/CSV/TMP$$$.CSV, otherwise
    // /w/TMP$$$.CSV, with native separators.
    return QDir::toNativeSeparators(QFileInfo(csvFolder).isDir() ? QDir(csvFolder).filePath(name)
                                                                 : start.filePath(name));
}

void TLibXGrid::setOutputFolder(const QString& folder) {
    outputFolder_ = folder;
}

QString TLibXGrid::proposedFile(const QString& suffix, const QDate& day) const {
    // outputName_ wins; only when it is empty does the data set's displayName supply the name,
    // which exchange::proposedFileName combines with day and suffix inside outputFolder_.
    QString name = outputName_;
    if (name.isEmpty() && dataSetModel())
        name = dataSetModel()->dataSet().displayName();
    return QDir::toNativeSeparators(
        QDir(outputFolder_).filePath(exchange::proposedFileName(name, day, suffix)));
}

void TLibXGrid::setMessageBoxes(MessageBoxes* boxes) {
    // A null argument restores the grid's own boxes, so boxes_ always points at something.
    boxes_ = boxes ? boxes : ownBoxes_.get();
}

void TLibXGrid::setFileChooser(FileChooser* chooser) {
    chooser_ = chooser ? chooser : ownChooser_.get();
}

void TLibXGrid::setSheetOpener(std::function<bool(const QString&)> opener) {
    // An empty function falls back to openWithDesktop, so sheetOpener_ can always be called.
    sheetOpener_ = opener ? std::move(opener) : openWithDesktop;
}

void TLibXGrid::setCsvMenu(bool exportItem, bool importItem) {
    exportItem_ = exportItem;
    importItem_ = importItem;
}

void TLibXGrid::report(const QString& text, bool always) {
    if (!FShowErrDlg && !always)
        return;
    // The progress window stays on top of every window: it steps aside while
    // the message is read, so that it never covers it.
    QDialog* progress = progress_.window;
    const bool stepAside = progress && progress->isVisible();
    if (stepAside)
        progress->hide();
    QApplication::beep();
    boxes_->showError(this, text);
    // progress_.window is a QPointer, so the window is shown again only if it is still the same
    // one, not closed or replaced while the box was open.
    if (stepAside && progress_.window == progress)
        progress->show();
}

void TLibXGrid::ProButtonClick() {
    // Only sets the flag; the running exchange sees it at its next advance.
    CancelFlg = true;
}

QString TLibXGrid::RangeText(int row, int column, int rowSpan, int columnSpan) {
    return exchange::RangeText(row, column, rowSpan, columnSpan);
}

QString TLibXGrid::ColumnLetters(int n) {
    return exchange::ColumnLetters(n);
}

bool TLibXGrid::BookNameFree(const QStringList& openBooks, const QString& name) {
    return exchange::BookNameFree(openBooks, name);
}

void TLibXGrid::UsingSet(store::Field& field, const QString& UText) {
    const store::FieldDef& def = field.def();
    if (def.isNumeric() || def.type == store::FieldType::Date)
        field.dataSet().setDisplayFormat(field.fieldName(), UText);
}

// ---- the progress window ------------------------------------------------------

void TLibXGrid::openProgress(const QString& caption, bool withCancel) {
    // Any earlier window is closed first so only one exists; the containing window stays disabled
    // until closeProgress.
    closeProgress();
    window()->setEnabled(false);
    std::function<void()> cancel;
    // Without a cancel action the ProgressWindow has no button and ignores Esc.
    if (withCancel)
        cancel = [this] { ProButtonClick(); };
    auto* dialog = new ProgressWindow(caption, kPreparing, std::move(cancel));
    progress_.window = dialog;
    progress_.bar = dialog->bar();
    // The range 0..0 makes the bar a busy indicator until begin sets the real total.
    progress_.bar->setRange(0, 0);
    progress_.label = dialog->label();
    progress_.cancel = dialog->cancelButton();
    progress_.counter = 0;
    dialog->show();
    // Lets the window paint before the work holds the event loop.
    QCoreApplication::processEvents();
}

// Shows the counter against the bar's maximum, for example "20 / 150"; the maximum is 0 while the
// total is still unknown.
void TLibXGrid::showCount() {
    if (progress_.label)
        progress_.label->setText(QString::asprintf("%d / %d", progress_.counter,
                                                   progress_.bar ? progress_.bar->maximum() : 0));
}

void TLibXGrid::closeProgress() {
    if (!progress_.window)
        return;
    // Re-enables what openProgress disabled, then deletes the window; the reset keeps bar, label
    // and cancel from pointing at deleted widgets.
    releaseContainer(window());
    delete progress_.window.data();
    progress_ = Progress{};
}

// ---- the columns ------------------------------------------------------------------

QList<int> TLibXGrid::exportedColumns() const {
    // In the grid's order (after any drag); a hidden column has no width.
    QList<int> columns;
    const QHeaderView* header = horizontalHeader();
    // Walks visual positions, so the output follows any drag; hidden or zero-width columns are
    // skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical) && columnWidth(logical) > 0)
            columns << logical;
    }
    return columns;
}

namespace {

exchange::ExchangeColumn exchangeColumn(const DataSetModel& model, const QHeaderView& header,
                                        int logical) {
    // The visual index gives the column's place on screen, the header text is its title, and the
    // field name ties it to the data set.
    return {header.visualIndex(logical), model.headerData(logical, Qt::Horizontal).toString(),
            model.columns()[logical].fieldName};
}

} // namespace

// ---- export ---------------------------------------------------------------------

int TLibXGrid::CopyCsvFile() {
    openProgress(kExporting, true);
    // Reset for this operation, after openProgress has processed events.
    CancelFlg = false;
    // FileString stays empty; the exchange streams the file.
    FileString.clear();
    DataSetModel* model = dataSetModel();
    if (!model || model->dataSet().state() != store::DataSetState::Browse) {
        closeProgress();
        report(exchange::kNothingToExport);
        return 0;
    }
    QList<exchange::ExchangeColumn> columns;
    for (int logical : exportedColumns())
        columns << exchangeColumn(*model, *horizontalHeader(), logical);
    exchange::CsvExportSettings settings;
    // An empty FCSVFileName writes to the exchange file of the current directory.
    settings.path = CsvFilePath(FCSVFileName);
    settings.separator = FCSVCommaText;
    settings.titleLine = FColumnName;
    exchange::ExportCount count;
    OperationProgress progress(*this);
    try {
        exchange::exportCsv(model->dataSet(), columns, settings, progress, count);
    } catch (const exchange::ExchangeError& error) {
        closeProgress();
        report(error.message());
        return int(count.lines); // 0 when the file could not be created
    } catch (const store::EngineError&) {
        closeProgress();
        report(exchange::kCsvExportFailed);
        return int(count.lines);
    }
    // A cancelled export that wrote 120 lines returns -120.
    closeProgress();
    // A cancelled export keeps what was written, as its negative count says.
    return int(count.cancelled ? -count.lines : count.lines);
}

// ---- import ---------------------------------------------------------------------

int TLibXGrid::LoadCsvFile() {
    openProgress(kImporting, true);
    CancelFlg = false;
    FileString.clear();
    DataSetModel* model = dataSetModel();
    if (!model || model->dataSet().state() != store::DataSetState::Browse) {
        closeProgress();
        report(exchange::kNothingToImport);
        return 0;
    }
    store::DataSet& data = model->dataSet();
    // Every column of the grid lends its title, the hidden ones too.
    QList<exchange::ExchangeColumn> columns;
    for (int logical = 0; logical < model->columnCount(); ++logical)
        columns << exchangeColumn(*model, *horizontalHeader(), logical);
    exchange::ImportCount count;
    OperationProgress progress(*this);
    ImportReports reports(*this);
    try {
        exchange::importCsv(data, CsvFilePath(FCSVFileName), columns, progress, reports, count);
        // Closing and reopening reloads the data set so the appended records show, and first moves
        // to the first row; this is skipped when the import throws.
        data.close();
        data.open();
        data.first();
    } catch (const exchange::ExchangeError& error) {
        closeProgress();
        // The summary of unshown refused lines comes before the failure's own message.
        reports.reportTheRest();
        report(error.message());
        return int(count.stored);
    } catch (const store::EngineError&) {
        closeProgress();
        reports.reportTheRest();
        report(exchange::kCsvImportFailed);
        return int(count.stored);
    }
    closeProgress();
    reports.reportTheRest();
    // 45 records stored and then cancelled returns -45.
    return int(count.cancelled ? -count.stored : count.stored);
}

// ---- the spreadsheet -----------------------------------------------------------

bool TLibXGrid::CopyExcel() {
    DataSetModel* model = dataSetModel();
    if (!model || model->dataSet().state() != store::DataSetState::Browse) {
        report(exchange::kNothingToExport);
        return false;
    }
    store::DataSet& data = model->dataSet();
    // The file is asked for before the progress window opens; an empty path is the user's cancel
    // and returns false without a report.
    const QString path =
        chooser_->saveSheetFile(this, QStringLiteral("Excel出力"),
                                proposedFile(QStringLiteral("xlsx"), QDate::currentDate()));
    if (path.isEmpty())
        return false;

    QList<exchange::ExchangeColumn> columns;
    for (int logical : exportedColumns())
        columns << exchangeColumn(*model, *horizontalHeader(), logical);
    exchange::SheetStyle style;
    style.columns = horizontalHeader()->count(); // hidden columns included
    style.titleRow = FColumnName;
    style.autoFit = FAutoFit;
    style.sheetName = FSheetName;
    style.font.name = FCellFont.family();
    style.font.size = pointSize(FCellFont);
    style.font.bold = FCellFont.bold();
    style.font.italic = FCellFont.italic();
    style.font.strikeOut = FCellFont.strikeOut();
    style.font.rgb = exchange::rgbOf(FCellFontColor);
    style.borderWeight = FCellBorderWeight;
    // A border colour of none becomes 0.
    style.borderRgb = exchange::rgbOf(FCellBorderColor).value_or(0);
    style.cellFill = exchange::rgbOf(FCellColor);
    style.titleFill = exchange::rgbOf(FCellTitleColor);
    // Portrait unless FPageOrientation is xlLandscape.
    style.landscape = FPageOrientation == xlLandscape;

    openProgress(kExporting, true);
    CancelFlg = false;
    exchange::ExportCount count;
    OperationProgress progress(*this);
    try {
        exchange::exportSheet(data, columns, FColumnName, style, QDir::toNativeSeparators(path),
                              progress, count);
    } catch (const exchange::ExchangeError& error) {
        // FCSVRecmax keeps the rows written before the failure.
        FCSVRecmax = int(count.lines);
        closeProgress();
        report(error.message());
        return false;
    } catch (const store::EngineError&) {
        FCSVRecmax = int(count.lines);
        closeProgress();
        report(exchange::kSheetFailed);
        return false;
    }
    closeProgress();
    FCSVRecmax = int(count.cancelled ? -count.lines : count.lines);
    if (count.cancelled || count.lines == 0)
        return false; // no file was written
    // When nothing opens the file, noViewerText tells the user where it is.
    if (!sheetOpener_(path))
        boxes_->showMessage(this, noViewerText(path));
    return true;
}

// ---- the context menu ---------------------------------------------------------

void TLibXGrid::contextMenuEvent(QContextMenuEvent* event) {
    // With both items off, the base grid's own menu is shown instead.
    if (!exportItem_ && !importItem_) {
        TLibGrid::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    if (exportItem_) {
        menu.addAction(QStringLiteral("CSV出力…"), this, &TLibXGrid::exportFromMenu);
        menu.addAction(QStringLiteral("Excel出力…"), this, &TLibXGrid::sheetFromMenu);
    }
    if (importItem_)
        menu.addAction(QStringLiteral("CSV読込…"), this, &TLibXGrid::importFromMenu);
    // exec blocks until an item is chosen or the menu closes; the chosen slot then runs on this
    // grid.
    menu.exec(event->globalPos());
}

// The user's file stands in for FCSVFileName during this one operation only.
void TLibXGrid::runOnFile(const QString& path, int (TLibXGrid::*operation)()) {
    // own holds the grid's file name, and the guard puts it back even if the operation throws. The
    // operation's return value is dropped, since its failures were already reported.
    const QString own = std::exchange(FCSVFileName, QDir::toNativeSeparators(path));
    const auto restore = qScopeGuard([this, &own] { FCSVFileName = own; });
    (this->*operation)();
}

void TLibXGrid::exportFromMenu() {
    // The pending edit is committed before the file dialog opens, so the operation sees the data
    // set after it.
    commitPendingEdit();
    const QString path = chooser_->saveFile(
        this, QStringLiteral("CSV出力"), proposedFile(QStringLiteral("csv"), QDate::currentDate()));
    if (path.isEmpty())
        return;
    runOnFile(path, &TLibXGrid::CopyCsvFile);
}

void TLibXGrid::sheetFromMenu() {
    commitPendingEdit();
    CopyExcel();
}

void TLibXGrid::importFromMenu() {
    commitPendingEdit();
    // The import dialog starts in outputFolder_, not at a proposed file name.
    const QString path = chooser_->openFile(this, QStringLiteral("CSV読込"), outputFolder_);
    if (path.isEmpty())
        return;
    runOnFile(path, &TLibXGrid::LoadCsvFile);
}

} // namespace marubo::controls
