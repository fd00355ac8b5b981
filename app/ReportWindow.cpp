/*
 * Shows a RunReport in a window of two read-only tables and saves it to files. The constructor
 * copies the report and derives a ReportSummary from it. It builds one ReportModel for the
 * summary, marked with a total row, and one for the full report. Each model is shown in a
 * FrozenColumnsView that keeps the first two columns fixed. The buttons and the context menu both
 * lead to writeCsv and writeExcel. These ask OutputServices for a file name and run the writing
 * through guarded, so a thrown std::exception becomes an error box.
 */
#include "ReportWindow.h"

#include "controls/DesktopOpener.h"
#include "controls/FileChooser.h"
#include "controls/FrozenColumnsView.h"
#include "controls/MessageBoxes.h"
#include "controls/UiFont.h"
#include "exchange/SheetText.h"
#include "merge/ReportFiles.h"
#include "util/UserError.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace marubo {

namespace {

const QString kOutputName = QStringLiteral("集計報告");
const QString kDetailOutputName = QStringLiteral("集計報告明細");
const QColor kTotalBackground(235, 235, 235);
const QColor kDisagreement(192, 0, 0);
const QColor kAgreement(0, 110, 0);
// Upper bound in pixels on a column's fitted width, so one long text column cannot push the rest
// out of view.
constexpr int kWidestColumn = 320;

// The rows of a report, read only: numbers with thousands separators on the
// right, the total row (when there is one) in bold at the end.
class ReportModel : public QAbstractTableModel {
public:
    // The report is taken by value and moved in, so the model holds its own rows. lastRowIsTotal
    // selects the bold, grey style for the final row.
    ReportModel(RunReport table, bool lastRowIsTotal, QObject* parent)
        : QAbstractTableModel(parent), table_(std::move(table)), total_(lastRowIsTotal) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: a valid parent has no children, in rows as in columns.
        return parent.isValid() ? 0 : int(table_.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(table_.columns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // value() yields an empty variant for a section past the end of the column list. Vertical
        // headers get no text.
        return orientation == Qt::Horizontal ? table_.columns.value(section) : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // value() on the row gives an invalid variant when the row is shorter than the column
        // list.
        const QVariant value = table_.rows[index.row()].value(index.column());
        // Only the last row is styled as the total, and only when the model was built with
        // lastRowIsTotal. The 明細 model is built without it.
        const bool totalRow = total_ && index.row() == rowCount() - 1;
        switch (role) {
        case Qt::DisplayRole:
            return reportText(value);
        case Qt::ToolTipRole:
            // Text values repeat as tooltips, so a cut-off name can be read in full. Numbers get
            // none.
            return value.typeId() == QMetaType::QString ? value : QVariant();
        case Qt::TextAlignmentRole:
            // Any valid non-string value, such as an amount, is right-aligned. Strings and empty
            // cells align left.
            return value.isValid() && value.typeId() != QMetaType::QString
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole:
            if (totalRow) {
                QFont bold = uiFont(12, true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            return totalRow ? QVariant(kTotalBackground) : QVariant();
        default:
            return {};
        }
    }

private:
    RunReport table_;
    bool total_;
};

controls::FrozenColumnsView* reportView(QAbstractItemModel* model, QWidget* parent) {
    auto* view = new controls::FrozenColumnsView(2, parent); // 部門番号 and 部門名
    // Each row is the font's height plus six pixels of padding.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide(); // the department's number says which row it is
    view->setModel(model);
    // Columns are fitted to their contents, then given 12 pixels of margin and capped at
    // kWidestColumn. A column fitted at 350 ends at 320; one fitted at 100 ends at 112.
    view->resizeColumnsToContents();
    for (int column = 0; column < model->columnCount(); ++column)
        view->setColumnWidth(column, qMin(view->columnWidth(column) + 12, kWidestColumn));
    return view;
}

} // namespace

ReportWindow::ReportWindow(const RunReport& report, const QString& title, MessageBoxes* boxes,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), report_(report), summary_(ReportSummary::of(report)),
      outputs_(boxes), models_(std::make_unique<QObject>()) {
    setWindowTitle(title);
    setFont(uiFont(12));
    resize(1000, 420);

    verdict = new QLabel(summary_.verdict, this);
    verdict->setWordWrap(true);
    verdict->setTextFormat(Qt::PlainText);
    verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verdict->setFont(uiFont(13, true));
    QPalette colours = verdict->palette();
    // Red whenever the masters disagree, whatever else holds. Green when the masters agree and the
    // report agrees. Otherwise the palette's own text colour is kept.
    colours.setColor(QPalette::WindowText, !summary_.mastersAgree ? kDisagreement
                                           : summary_.agrees      ? kAgreement
                                                             : colours.color(QPalette::WindowText));
    verdict->setPalette(colours);

    tabs = new QTabWidget(this);
    // Only the summary model is told that its last row is the 合計 row.
    summaryView = reportView(new ReportModel(summary_.asReport(), true, models_.get()), tabs);
    detailView = reportView(new ReportModel(report_, false, models_.get()), tabs);
    tabs->addTab(summaryView, QStringLiteral("概要"));
    tabs->addTab(detailView, QStringLiteral("明細"));

    csvButton = new QPushButton(QStringLiteral("CSV出力…"), this);
    excelButton = new QPushButton(QStringLiteral("Excel出力…"), this);
    closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    connect(csvButton, &QPushButton::clicked, this, &ReportWindow::writeCsv);
    connect(excelButton, &QPushButton::clicked, this, &ReportWindow::writeExcel);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    // Kept so that offerSummary can later insert a button into this same row.
    buttonRow_ = buttons;
    buttons->addStretch();
    buttons->addWidget(csvButton);
    buttons->addWidget(excelButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(verdict);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
}

void ReportWindow::offerSummary(std::function<void()> open) {
    summaryButton = new QPushButton(QStringLiteral("集計結果を見る…"), this);
    // Connected with this as context, so the callback stops being called once the window is
    // destroyed.
    connect(summaryButton, &QPushButton::clicked, this, std::move(open));
    buttonRow_->insertWidget(1, summaryButton); // after the stretch, before the files
}

ReportWindow::~ReportWindow() = default;

// Runs work and turns a std::exception into an error box through failureText. Returns true only
// when work returned normally.
bool ReportWindow::guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        outputs_.boxes().showError(this, failureText(error));
    }
    return false;
}

bool ReportWindow::writeCsv() {
    // The CSV follows the tab on display. 明細 writes the full report under kDetailOutputName; any
    // other tab writes the summary under kOutputName.
    const bool detail = tabs->currentWidget() == detailView;
    const QString suggested =
        QDir(outputs_.folder())
            .filePath(exchange::proposedFileName(detail ? kDetailOutputName : kOutputName,
                                                 QDate::currentDate(), QStringLiteral("csv")));
    const QString path = outputs_.chooser().saveFile(this, QStringLiteral("CSV出力"),
                                                     QDir::toNativeSeparators(suggested));
    // An empty path means the dialog was cancelled: nothing is written and the result is false.
    if (path.isEmpty())
        return false;
    return guarded([&] {
        if (detail)
            writeReportCsv(report_, path);
        else
            writeSummaryCsv(summary_, path);
    });
}

// The workbook always holds both the report and the summary, so its proposed name does not depend
// on the current tab.
bool ReportWindow::writeExcel() {
    const QString suggested = QDir(outputs_.folder())
                                  .filePath(exchange::proposedFileName(
                                      kOutputName, QDate::currentDate(), QStringLiteral("xlsx")));
    const QString path = outputs_.chooser().saveSheetFile(this, QStringLiteral("Excel出力"),
                                                          QDir::toNativeSeparators(suggested));
    if (path.isEmpty())
        return false;
    if (!guarded([&] { writeReportWorkbook(report_, summary_, path); }))
        return false;
    // A file that was written but could not be opened still counts as success. The user only sees
    // the noViewerText message.
    if (!outputs_.openSheet(path))
        outputs_.boxes().showMessage(this, controls::noViewerText(path));
    return true;
}

void ReportWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The menu reuses the buttons' captions, so its entries read exactly like the buttons.
    menu.addAction(csvButton->text(), this, &ReportWindow::writeCsv);
    menu.addAction(excelButton->text(), this, &ReportWindow::writeExcel);
    menu.exec(event->globalPos());
}

} // namespace marubo
