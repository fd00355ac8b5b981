/*
 * Computes consolidated summaries of an A-level folder on a worker thread and shows one measure at
 * a time in a sortable table. refresh() starts a Job on a QThread, and a 100 ms timer reads the
 * job's atomic progress counters. The job's results are copied into summaries_ and failures_ only
 * in finished(), after the thread has ended. showMeasure() loads the chosen measure into
 * SummaryModel, and openFigure() opens a FigureLinesWindow with the voucher lines behind an
 * activated amount. The context menu exports the shown summary as CSV or as a spreadsheet.
 */
#include "SummaryWindow.h"

#include "controls/DesktopOpener.h"
#include "controls/FileChooser.h"
#include "controls/FrozenColumnsView.h"
#include "controls/MessageBoxes.h"
#include "controls/UiFont.h"
#include "exchange/AmountTable.h"
#include "exchange/SheetText.h"
#include "merge/ALevelBooks.h"
#include "merge/SummaryOutput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>

namespace marubo {

namespace {

const QString kTitle = QStringLiteral("集計結果");
// The progress bar runs from 0 to this value, so the fraction done is shown in thousandths.
constexpr int kProgressScale = 1000;
// The lines behind a figure kept for its window; all of them are summed.
constexpr qsizetype kShownLines = 100000;

} // namespace

// One computation, shared by the window and the thread that runs it.
struct SummaryWindow::Job {
    // Set by refresh() before the thread starts, and only read afterwards.
    QString folder;
    // done, estimate and stop are atomic because the window's timer and buttons use them while
    // run() is working on another thread.
    std::atomic<qint64> done{0};
    std::atomic<qint64> estimate{0};
    std::atomic<bool> stop{false};
    // Written by the thread, read by the window once the thread has finished.
    QMap<SummaryMeasure, Summary> summaries;
    QMap<SummaryMeasure, QString> failures;
    // Set only when run() caught SummaryCancelled; finished() then discards every result.
    bool stopped = false;

    void run() {
        try {
            ALevelBooks books(folder);
            // One pass for every measure; a bad value fails only the measures reading it.
            const QList<SummaryOutcome> outcomes =
                summarizeEach(books, summaryMeasures(), [this](qint64 rows, qint64 estimated) {
                    done = rows;
                    estimate = estimated;
                    // Returning false asks summarizeEach to give up. stop is raised by the 中止
                    // button, by refresh(), by the destructor and by closing the window.
                    return !stop;
                });
            for (const SummaryOutcome& outcome : outcomes) {
                if (outcome.summary)
                    summaries.insert(outcome.measure, *outcome.summary);
                else
                    failures.insert(outcome.measure, outcome.failure);
            }
        } catch (const SummaryCancelled&) {
            stopped = true;
        } catch (const std::exception& error) {
            // A failure outside any single measure, such as opening the books, marks every measure
            // failed with the same text.
            for (SummaryMeasure measure : summaryMeasures())
                failures.insert(measure, failureText(error));
        } catch (...) {
            for (SummaryMeasure measure : summaryMeasures())
                failures.insert(measure, unexpectedFailureText());
        }
    }
};

SummaryWindow::SummaryWindow(const QString& aLevel, MessageBoxes* boxes, QWidget* parent)
    : QWidget(parent, Qt::Window), aLevel_(QFileInfo(aLevel).absoluteFilePath()), outputs_(boxes) {
    setWindowTitle(kTitle);
    setFont(uiFont(12));
    resize(1100, 620);

    folderLabel =
        new QLabel(QStringLiteral("A階層：%1").arg(QDir::toNativeSeparators(aLevel_)), this);
    folderLabel->setTextFormat(Qt::PlainText);
    folderLabel->setFont(uiFont(14, true));
    measureBox = new QComboBox(this);
    // Each item carries its measure as an integer, which measure() and setMeasure() convert
    // through.
    for (SummaryMeasure measure : summaryMeasures())
        measureBox->addItem(measureName(measure), int(measure));
    measureBox->setMinimumWidth(120);
    refreshButton = new QPushButton(QStringLiteral("再集計"), this);
    stopButton = new QPushButton(QStringLiteral("中止"), this);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, kProgressScale);
    progressBar->setTextVisible(false);
    progressBar->setFixedWidth(200);
    statusLabel = new QLabel(this);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setWordWrap(true);

    model_ = new SummaryModel(this);
    sorted_ = new SummarySortModel(this);
    sorted_->setSourceModel(model_);
    table = new controls::FrozenColumnsView(SummaryModel::kTextColumns, this);
    table->setModel(sorted_);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    // The table starts out sorted by the code column, ascending.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    table->setContextMenuPolicy(Qt::DefaultContextMenu);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("集計項目"), this));
    top->addWidget(measureBox);
    top->addWidget(refreshButton);
    top->addSpacing(16);
    top->addWidget(progressBar);
    top->addWidget(stopButton);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addLayout(top);
    layout->addWidget(table, 1);
    layout->addWidget(statusLabel);

    connect(measureBox, &QComboBox::currentIndexChanged, this, &SummaryWindow::showMeasure);
    connect(refreshButton, &QPushButton::clicked, this, &SummaryWindow::refresh);
    connect(stopButton, &QPushButton::clicked, this, &SummaryWindow::stop);
    // Activation is a double-click, or Enter on the current cell.
    connect(table, &QTableView::activated, this, &SummaryWindow::openFigure);
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &SummaryWindow::showProgress);
    // The first computation starts as soon as the window is built.
    refresh();
}

SummaryWindow::~SummaryWindow() {
    // Asks a running job to stop and waits for it, so the worker thread does not run on after the
    // window is gone.
    if (thread_) {
        job_->stop = true;
        thread_->wait();
        delete thread_;
    }
}

bool SummaryWindow::busy() const {
    return thread_ != nullptr;
}

SummaryMeasure SummaryWindow::measure() const {
    return SummaryMeasure(measureBox->currentData().toInt());
}

void SummaryWindow::setMeasure(SummaryMeasure measure) {
    measureBox->setCurrentIndex(measureBox->findData(int(measure)));
}

void SummaryWindow::refresh() {
    if (thread_) {
        // The computation under way reads what may be out of date: start again.
        job_->stop = true;
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    // A lines window belongs to the results about to be replaced, so it is closed first.
    linesWindow_.reset();
    // Each run gets a fresh Job. The lambda holds its own shared_ptr, so the Job stays valid for
    // the thread even after job_ is replaced.
    job_ = std::make_shared<Job>();
    job_->folder = aLevel_;
    std::shared_ptr<Job> job = job_;
    thread_ = QThread::create([job] { job->run(); });
    // finished is emitted from the worker thread, so with the default connection the slot runs
    // later, in the window's thread.
    connect(thread_, &QThread::finished, this, &SummaryWindow::finished);
    refreshButton->setEnabled(false);
    stopButton->setVisible(true);
    progressBar->setVisible(true);
    progressBar->setValue(0);
    statusLabel->setText(QStringLiteral("集計しています…"));
    progressTimer_.start();
    thread_->start();
}

void SummaryWindow::showProgress() {
    if (!job_)
        return;
    const qint64 estimate = job_->estimate;
    if (estimate > 0)
        progressBar->setValue(
            int(qMin<qint64>(kProgressScale, job_->done * kProgressScale / estimate)));
}

void SummaryWindow::stop() {
    // Only raises the flag; the thread ends on its own, and finished() tidies up.
    if (thread_)
        job_->stop = true;
}

void SummaryWindow::finished() {
    if (!thread_ || thread_->isRunning())
        return; // an earlier computation's late word
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    progressTimer_.stop();
    refreshButton->setEnabled(true);
    stopButton->setVisible(false);
    progressBar->setVisible(false);
    // A stopped run leaves no partial results: everything shown is cleared, and computed is still
    // emitted.
    if (job_->stopped) {
        summaries_.clear();
        failures_.clear();
        model_->clear();
        statusLabel->setText(
            QStringLiteral("集計を中止しました。「再集計」で始めからやり直せます。"));
        emit computed();
        return;
    }
    // The job's maps are read only now, once its thread has ended, so no lock is needed.
    summaries_ = job_->summaries;
    failures_ = job_->failures;
    showMeasure();
    // A failure of the measure on display is also announced with a beep and a box, not only in the
    // status line.
    if (failures_.contains(measure()))
        report(failures_.value(measure()));
    emit computed();
}

void SummaryWindow::showMeasure() {
    // While a computation runs, the old table stays in place; finished() calls this again when the
    // thread ends.
    if (busy())
        return;
    linesWindow_.reset();
    const SummaryMeasure shown = measure();
    if (failures_.contains(shown)) {
        model_->clear();
        statusLabel->setText(failures_.value(shown));
        return;
    }
    const auto found = summaries_.constFind(shown);
    // A measure with neither a result nor a failure leaves the table as it is.
    if (found == summaries_.constEnd())
        return;
    model_->setSummary(*found);
    table->resizeColumnsToContents();
    // Minimum widths after fitting: the code column at least 80 pixels, the name held between 120
    // and 220, each amount column at least 110.
    table->setColumnWidth(0, qMax(table->columnWidth(0), 80));
    table->setColumnWidth(1, qBound(120, table->columnWidth(1), 220));
    for (int column = SummaryModel::kTextColumns; column < model_->columnCount(); ++column)
        table->setColumnWidth(column, qMax(table->columnWidth(column), 110));
    const QString read = readsLines(shown)
                             ? QStringLiteral("伝票明細 %1 行")
                                   .arg(QLocale(QLocale::Japanese).toString(found->rowsRead))
                             : QStringLiteral("科目（Mkamoku）%1 行")
                                   .arg(QLocale(QLocale::Japanese).toString(found->rowsRead));
    statusLabel->setText(QStringLiteral("%1：%2 から %3 科目 × %4 列を集計しました。%5")
                             .arg(measureName(shown), read)
                             .arg(found->accounts.size())
                             .arg(found->columns.size())
                             .arg(readsLines(shown) ? QStringLiteral("金額をダブルクリックすると"
                                                                     "元の伝票明細を表示します。")
                                                    : QString()));
}

bool SummaryWindow::openFigure(const QModelIndex& index) {
    if (!index.isValid() || busy())
        return false;
    // The view holds sorted indices, so the cell is mapped back to the model's row before its
    // amount is asked for.
    const QModelIndex source = sorted_->mapToSource(index);
    const int row = source.row();
    const int column = source.column();
    // Text cells have no amount and open nothing.
    if (!model_->amount(row, column))
        return false;
    const Summary& summary = model_->summary();
    if (!readsLines(summary.measure)) {
        report(QStringLiteral("%1は科目（Mkamoku）の値です。元になる伝票明細はありません。")
                   .arg(measureName(summary.measure)));
        return false;
    }
    // The 合計 row: every line of the column's department(s).
    const bool totalRow = model_->isTotalRow(row);
    // The code and the department number stay empty unless they are filled in below, for an
    // account row and for a department column.
    FigureCell figure{summary.measure, true, {}, {}, totalRow};
    QString accountPart = QStringLiteral("全科目");
    if (!totalRow) {
        const SummaryAccount& account = summary.accounts[row];
        figure.hasCode = account.hasCode;
        figure.code = account.code;
        accountPart = QStringLiteral("科目 %1").arg(
            account.hasCode ? account.code + QLatin1Char(' ') + account.name : account.name);
    }
    QString where = QStringLiteral("合計");
    if (!model_->isTotalColumn(column)) {
        const SummaryColumn& department = summary.columns[column - SummaryModel::kTextColumns];
        figure.number = department.number;
        where = department.title();
    }
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on every exit from this block, a throw included.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        ALevelBooks books(aLevel_);
        const LinesOfFigure lines = linesBehind(books, figure, kShownLines);
        FigureLinesWindow::Names names;
        names.accounts = books.accountNames();
        names.subAccounts = books.subAccountNames();
        // Each department is looked up once, however many lines it has.
        for (const LineBehind& line : lines.lines) {
            if (names.departments.contains(line.number))
                continue;
            const NamedDepartment department = books.department(line.number);
            names.departments.insert(
                line.number,
                {SummaryColumn{line.number, department.name, {}, department.listed}.title(),
                 department.folder});
        }
        const QString heading = QStringLiteral("%1　%2　%3　%4")
                                    .arg(measureName(summary.measure), accountPart, where,
                                         shownAmount(*model_->amount(row, column)));
        // Assigning deletes any earlier lines window, so only one exists at a time.
        linesWindow_ = std::make_unique<FigureLinesWindow>(
            heading, lines, *model_->amount(row, column), std::move(names), this);
    } catch (const std::exception& error) {
        report(failureText(error));
        return false;
    }
    linesWindow_->show();
    linesWindow_->raise();
    return true;
}

// The name starts with 集計結果_ and the shown measure's name; proposedFileName combines it with
// today's date and the suffix.
QString SummaryWindow::proposedFile(const QString& suffix) const {
    return QDir::toNativeSeparators(
        QDir(outputs_.folder())
            .filePath(exchange::proposedFileName(
                QStringLiteral("集計結果_%1").arg(measureName(measure())), QDate::currentDate(),
                suffix)));
}

void SummaryWindow::exportCsv() {
    if (!model_->hasSummary())
        return;
    const QString path = outputs_.chooser().saveFile(this, QStringLiteral("CSV出力"),
                                                     proposedFile(QStringLiteral("csv")));
    if (path.isEmpty())
        return;
    try {
        // Write failures thrown as UserError are shown to the user, and the export then ends.
        exchange::writeAmountCsv(summaryTable(model_->summary()), path);
    } catch (const UserError& error) {
        report(error.message());
    }
}

void SummaryWindow::exportSheet() {
    if (!model_->hasSummary())
        return;
    const QString path = outputs_.chooser().saveSheetFile(this, QStringLiteral("Excel出力"),
                                                          proposedFile(QStringLiteral("xlsx")));
    if (path.isEmpty())
        return;
    try {
        exchange::writeAmountSheet(summaryTable(model_->summary()), path);
    } catch (const UserError& error) {
        report(error.message());
        return;
    }
    // Reached only after a successful write. A file that cannot be opened is reported as a
    // message, not as an error.
    if (!outputs_.openSheet(path))
        outputs_.boxes().showMessage(this, controls::noViewerText(path));
}

void SummaryWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Without a summary there is nothing to export, so the event goes to the base class.
    if (!model_->hasSummary()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("CSV出力…"), this, &SummaryWindow::exportCsv);
    menu.addAction(QStringLiteral("Excel出力…"), this, &SummaryWindow::exportSheet);
    menu.exec(event->globalPos());
}

void SummaryWindow::closeEvent(QCloseEvent* event) {
    stop(); // a computation nobody will look at
    // The lines window is deleted together with this window's closing.
    linesWindow_.reset();
    QWidget::closeEvent(event);
}

void SummaryWindow::report(const QString& text) {
    // Every error shown by this window beeps before its box appears.
    QApplication::beep();
    outputs_.boxes().showError(this, text);
}

} // namespace marubo
