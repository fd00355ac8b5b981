#include "MainWindow.h"

#include "controls/DataSetModel.h"
#include "controls/LibXGrid.h"
#include "controls/UiFont.h"
#include "merge/DryRunCopies.h"
#include "merge/RecordFiles.h"
#include "merge/RestoreRun.h"
#include "util/Abort.h"
#include "util/UserError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace marubo {

namespace {

const QString kCaption = QStringLiteral("階層集計");
const QString kHeading = QStringLiteral("階層集計のための併合処理  （下位階層から上位階層へ）");
const QString kDate = QStringLiteral("2017/03/01");
// The instruction reads 上位階層のデータフォルダを指定します。 with the word データ
// in red, followed by an example.
const QString kInstructionBefore = QStringLiteral("上位階層の");
const QString kInstructionRed = QStringLiteral("データ");
const QString kInstructionAfter =
    QStringLiteral("フォルダを指定します。  （例）　C:\\○○Ledgora\\2017\\");
const QString kListInstruction = QStringLiteral("併合したい部門のデータパス名を指定します。");
const QString kListExample = QStringLiteral("　例）C:\\○○Ledgora¥2017¥");
const QString kBrowse = QStringLiteral("参照");
const QString kWarning = QStringLiteral("必ずバックアップを\n取ってから行ってください。");
const QString kRun = QStringLiteral("実　　　行");
const QString kClose = QStringLiteral("閉じる(&C)");
const QString kVersionUp = QStringLiteral("バージョンアップ");
const QString kTrial = QStringLiteral("試　　算");
const QString kUndo = QStringLiteral("元に戻す…");
const QString kSummary = QStringLiteral("集計結果…");
// The names files written from the grids begin with.
const QString kListOutput = QStringLiteral("部門一覧");
const QString kSelectionOutput = QStringLiteral("部門選択");
constexpr int kBusyTimeoutMs = 3000;

const QColor kRed(255, 0, 0);
const QColor kGaugeBar(128, 255, 128);
const QColor kListPanel(197, 193, 163);

constexpr int kClientWidth = 1070;
constexpr int kClientHeight = 673;
constexpr int kPanel1Height = 121;
constexpr int kPanel2Height = 64;
constexpr int kGridWidth = 817;

QLabel* label(QWidget* parent, const QString& text, int x, int y, int pixelSize, bool bold,
              const QColor& colour = {}) {
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(uiFont(pixelSize, bold));
    if (colour.isValid()) {
        QPalette palette = result->palette();
        palette.setColor(QPalette::WindowText, colour);
        result->setPalette(palette);
    }
    result->move(x, y);
    result->adjustSize();
    return result;
}

QPushButton* button(QWidget* parent, const QString& text, const QRect& place) {
    auto* result = new QPushButton(text, parent);
    result->setGeometry(place);
    result->setAutoDefault(true); // Enter clicks the focused button
    return result;
}

QFrame* panel(QWidget* parent) {
    auto* result = new QFrame(parent);
    result->setFrameStyle(QFrame::Panel | QFrame::Raised);
    result->setLineWidth(1);
    return result;
}

} // namespace

TMain::TMain(TDM& dm, MessageBoxes* boxes, FolderBrowser* browser, QWidget* parent)
    : QWidget(parent), state(dm, *this) {
    if (!boxes) {
        ownBoxes_ = std::make_unique<DialogMessageBoxes>();
        boxes = ownBoxes_.get();
    }
    if (!browser) {
        ownBrowser_ = std::make_unique<DialogFolderBrowser>();
        browser = ownBrowser_.get();
    }
    boxes_ = boxes;
    browser_ = browser;
    buildControls();
    FormCreate();
    marubou = std::make_unique<Tmarubou>(state.dm, *boxes_, this);
    marubou->FixDBGrid1->setOutputName(kSelectionOutput);
    marubou->FixDBGrid1->FSheetName = kSelectionOutput;
    calc = std::make_unique<TCalc>(state.dm);
    setOutputFolder(QDir::currentPath());
}

void TMain::setOutputFolder(const QString& folder) {
    outputFolder_ = folder;
    LibXGrid1->setOutputFolder(folder);
    marubou->FixDBGrid1->setOutputFolder(folder);
}

TMain::~TMain() {
    LibXGrid1->setDataSetModel(nullptr);
}

void TMain::buildControls() {
    setWindowTitle(kCaption);
    setFont(uiFont(12));
    resize(kClientWidth, kClientHeight);

    Panel1 = panel(this);
    Label2 = label(Panel1, kHeading, 24, 13, 19, true);
    Label8 = label(Panel1, kDate, 940, 16, 15, true);
    Label1 = new QLabel(Panel1);
    Label1->setTextFormat(Qt::RichText);
    Label1->setText(QStringLiteral("<span style=\"white-space:pre\">%1<span style=\"color:%2\">"
                                   "%3</span>%4</span>")
                        .arg(kInstructionBefore.toHtmlEscaped(), kRed.name(),
                             kInstructionRed.toHtmlEscaped(), kInstructionAfter.toHtmlEscaped()));
    Label1->setFont(uiFont(15, true));
    Label1->move(24, 51);
    Label1->adjustSize();
    Edit1 = new QLineEdit(Panel1);
    Edit1->setFont(uiFont(16));
    Edit1->setGeometry(24, 72, 545, 24);
    Edit1->installEventFilter(this);
    connect(Edit1, &QLineEdit::returnPressed, this, &TMain::Edit1ReturnPressed);
    Button2 = button(Panel1, kBrowse, {575, 74, 57, 24});
    // Clicking it leaves the focus in the path box: a text typed there is not
    // validated on the way to the folder dialog, whose choice replaces it.
    Button2->setFocusPolicy(Qt::TabFocus);
    connect(Button2, &QPushButton::clicked, this, &TMain::Button2Click);
    Gauge1 = new QProgressBar(Panel1);
    Gauge1->setGeometry(736, 72, 265, 22);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setAlignment(Qt::AlignCenter);
    Gauge1->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                       "QProgressBar::chunk { background-color: %1; }")
            .arg(kGaugeBar.name()));

    Panel2 = panel(this);
    Panel2->setAutoFillBackground(true);
    QPalette listPanel = Panel2->palette();
    listPanel.setColor(QPalette::Window, kListPanel);
    Panel2->setPalette(listPanel);
    Label4 = label(Panel2, kListInstruction, 24, 8, 15, true);
    Label3 = label(Panel2, kListExample, 40, 36, 15, false);
    Button3 = button(Panel2, kBrowse, {748, 25, 57, 25});
    connect(Button3, &QPushButton::clicked, this, &TMain::Button3Click);

    LibXGrid1 = new controls::TLibXGrid(this);
    bumonModel_ = std::make_unique<controls::DataSetModel>(
        state.Bumon, QList<controls::GridColumn>{
                         {QStringLiteral("code"), QStringLiteral("code"), 35, false,
                          Qt::AlignRight | Qt::AlignVCenter},
                         {QStringLiteral("Bumonmei"), QStringLiteral("部門名"), 199},
                         {QStringLiteral("Path"), QStringLiteral("データパス名"), 537},
                     });
    LibXGrid1->setDataSetModel(bumonModel_.get());
    LibXGrid1->setErrorHandler(
        [this](const QString& message) { boxes_->showError(this, message); });
    LibXGrid1->setMessageBoxes(boxes_);
    LibXGrid1->setCsvMenu(true, true); // the department list can be read from a CSV file too
    LibXGrid1->setOutputName(kListOutput);
    LibXGrid1->FSheetName = kListOutput;

    Label5 = label(this, kWarning, 848, 208, 16, true, kRed);
    Button1 = button(this, kRun, {888, 256, 150, 49});
    Button1->setFont(uiFont(16));
    // Clicking it leaves the focus where it was, so that the run itself stores
    // a value still being typed in the list and can stop when it is refused.
    Button1->setFocusPolicy(Qt::TabFocus);
    connect(Button1, &QPushButton::clicked, this, &TMain::Button1Click);
    BitBtn1 = button(this, kClose, {888, 320, 150, 41});
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    BtnTrial = button(this, kTrial, {888, 376, 150, 41});
    connect(BtnTrial, &QPushButton::clicked, this, &TMain::BtnTrialClick);
    BtnUndo = button(this, kUndo, {888, 432, 150, 41});
    connect(BtnUndo, &QPushButton::clicked, this, &TMain::BtnUndoClick);
    BtnSummary = button(this, kSummary, {888, 488, 150, 41});
    connect(BtnSummary, &QPushButton::clicked, this, &TMain::BtnSummaryClick);
    BtnUP = button(this, kVersionUp, {885, 596, 153, 34});
    connect(BtnUP, &QPushButton::clicked, this, &TMain::BtnUPClick);

    placeControls();
}

void TMain::placeControls() {
    // The panels span the width; the list fills the height below them.
    Panel1->setGeometry(0, 0, width(), kPanel1Height);
    Panel2->setGeometry(0, kPanel1Height, width(), kPanel2Height);
    const int listTop = kPanel1Height + kPanel2Height;
    LibXGrid1->setGeometry(0, listTop, kGridWidth, qMax(0, height() - listTop));
}

void TMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void TMain::FormCreate() {
    state.FormCreate();
}

void TMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_ && isWindow()) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // Activation normally follows; without a window manager it may not come.
    QTimer::singleShot(0, this, &TMain::FormActivate);
}

bool TMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_)
        QTimer::singleShot(0, this, &TMain::FormActivate);
    return QWidget::event(event);
}

void TMain::FormActivate() {
    if (activated_ || closing_)
        return;
    activated_ = true;
    // Before anything else reads the records or opens the A level.
    for (const QString& note : marubo::completeInterruptedWork(state.workFolder(), kBusyTimeoutMs))
        boxes_->showMessage(this, note);
    bool remembered = false;
    QString path;
    try {
        path = state.rememberedPath();
        remembered = true;
    } catch (const std::exception&) {
        // Without HeadM the path box stays empty; the window works all the same.
    }
    if (remembered) {
        setPathText(path);
        guarded([this] { init(); }); // once, so that a refused path is reported once
    }
    guarded([this] { state.prepareWorkFolder(); });
}

void TMain::init() {
    validatedText_ = Edit1->text();
    state.init(validatedText_);
}

void TMain::setPathText(const QString& text) {
    Edit1->setText(text);
    validatedText_ = text;
}

void TMain::Edit1ReturnPressed() {
    guarded([this] { init(); });
}

void TMain::Edit1Exit() {
    // Only a changed text is validated; the check is made when the queued call
    // runs, since Enter or a button may have validated it meanwhile. A run in
    // progress is never disturbed: the button that started it validated first.
    if (closing_ || running_)
        return;
    pathBoxSettled();
}

bool TMain::pathBoxSettled() {
    if (Edit1->text() == validatedText_)
        return true;
    // An emptied box is left quietly and the click goes on; a refused path has
    // been reported and the click is dropped.
    return guarded([this] { init(); }) || Edit1->text().isEmpty();
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        // Leaving the box for another control of this window; a message box or
        // another application taking the focus is not an exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, &TMain::Edit1Exit);
    }
    return QWidget::eventFilter(watched, event);
}

QString TMain::browseStart(const QString& path) const {
    QString folder = path.isEmpty() ? QString() : QDir(state.StartDir).absoluteFilePath(path);
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(QDir::cleanPath(folder)).absolutePath();
        folder = parent == QDir::cleanPath(folder) ? QString() : parent;
    }
    return QDir::toNativeSeparators(QDir::cleanPath(folder.isEmpty() ? state.StartDir : folder));
}

void TMain::Button2Click() {
    guarded([this] {
        const QString folder = browser_->chooseFolder(this, browseStart(Edit1->text()));
        if (folder.isEmpty())
            return;
        setPathText(state.browsedPath(folder));
        init();
    });
}

void TMain::Button3Click() {
    if (!pathBoxSettled())
        return;
    guarded([this] {
        LibXGrid1->commitPendingEdit();
        // At the row's folder; for a row without one, beside the A level.
        QString current;
        if (state.Bumon.isActive() && !state.Bumon.isEmpty())
            current = state.Bumon.fieldByName(QStringLiteral("Path")).asString();
        if (current.isEmpty() && !Edit1->text().isEmpty())
            current = QDir(state.StartDir).absoluteFilePath(Edit1->text()) + QStringLiteral("/..");
        const QString folder = browser_->chooseFolder(this, browseStart(current));
        if (folder.isEmpty())
            return;
        state.setCurrentDepartmentPath(state.browsedPath(folder));
    });
}

bool TMain::readyToRun() {
    if (running_ || !pathBoxSettled())
        return false;
    // A run counts the list's rows: a value still being typed and a row still
    // being added are stored first, and a refused one stops the run here.
    if (!LibXGrid1->commitPendingEdit())
        return false;
    return guarded([this] { state.Bumon.checkBrowseMode(); });
}

void TMain::completeInterruptedWork() {
    if (RunHistory(state.StartDir).interruptedRestores().isEmpty())
        return;
    // A restore interrupted by another program of this start-up directory
    // rewrites the A level: the window lets go of it and opens it anew.
    if (!LibXGrid1->commitPendingEdit())
        LibXGrid1->discardPendingEdit();
    state.FormClose();
    state.dm.Session1.setActive(false);
    for (const QString& note : marubo::completeInterruptedWork(state.workFolder(), kBusyTimeoutMs))
        boxes_->showMessage(this, note);
    guarded([this] { init(); });
}

void TMain::Button1Click() {
    if (!readyToRun())
        return;
    completeInterruptedWork();
    setRunning(true);
    guarded([this] {
        MergeRun run(state.dm, state.Bumon, *this);
        // The report is shown whatever ended the run, once it reached a department.
        const auto report = qScopeGuard([&] {
            if (run.results().isEmpty())
                return;
            showReport(run.report(),
                       run.record()
                           ? QStringLiteral("集計報告（%1 回目）").arg(run.record()->number)
                           : QStringLiteral("集計報告"));
            // The books this run leaves (a dry run's copies are gone afterwards).
            reportWindow_->offerSummary([this] { BtnSummaryClick(); });
        });
        run.run();
    });
    setRunning(false);
}

namespace {

// A dry run's person: the window's message boxes, gauge and a selection
// dialog of the dry run's own; every text names the user's folders, not the
// copies.
class TrialAnswers : public MainPrompts, public MergeUi {
public:
    TrialAnswers(QWidget& window, MessageBoxes& boxes, MergeUi& windowUi,
                 const DryRunCopies& copies)
        : window_(window), boxes_(boxes), windowUi_(windowUi), copies_(copies) {}
    Tmarubou* dialog = nullptr;

    void showMessage(const QString& text) override {
        boxes_.showMessage(&window_, copies_.inOriginalTerms(text));
    }
    bool confirm(const QString& text) override {
        return boxes_.askYesNo(&window_, copies_.inOriginalTerms(text),
                               MessageBoxes::Icon::Warning);
    }
    void departmentStarts(const DepartmentInTurn& department) override {
        windowUi_.departmentStarts(department);
    }
    bool selectSubDepartments(const DepartmentInTurn& department) override {
        dialog->setDepartment(department.number, department.count, department.name,
                              copies_.inOriginalTerms(department.folder));
        return dialog->exec() == QDialog::Accepted;
    }
    void progress(qsizetype done, qsizetype count) override { windowUi_.progress(done, count); }
    void processEvents() override { windowUi_.processEvents(); }

private:
    QWidget& window_;
    MessageBoxes& boxes_;
    MergeUi& windowUi_;
    const DryRunCopies& copies_;
};

} // namespace

void TMain::BtnTrialClick() {
    if (!readyToRun())
        return;
    completeInterruptedWork();
    setRunning(true);
    guarded([this] {
        QApplication::setOverrideCursor(Qt::WaitCursor); // copying takes a moment
        std::optional<DryRunCopies> copies;
        {
            const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            copies.emplace(state.dm.Database1.directory(), state.StartDir, kBusyTimeoutMs);
        }
        TDM trialDm;
        TrialAnswers answers(*this, *boxes_, *this, *copies);
        MainState trial(trialDm, answers);
        trial.FormCreateIn(copies->startFolder());
        trial.rememberedPath();
        trial.init(copies->aLevel());
        trial.prepareWorkFolder();
        Tmarubou dialog(trialDm, *boxes_, this);
        dialog.FixDBGrid1->setOutputFolder(outputFolder_);
        dialog.FixDBGrid1->setOutputName(kSelectionOutput);
        answers.dialog = &dialog;
        trialDialog_ = &dialog;
        const auto forgetDialog = qScopeGuard([this] {
            trialDialog_ = nullptr;
            markDepartment(1); // the list's marker back where a real run leaves it
        });
        MergeRun::Options options{.recorded = false, .trial = true};
        options.originalFolder = [&copies](const QString& path) {
            return copies->inOriginalTerms(path);
        };
        MergeRun run(trialDm, trial.Bumon, answers, options);
        const auto report = qScopeGuard([&] {
            if (run.results().isEmpty())
                return;
            RunReport shown = run.report();
            for (QVariantList& row : shown.rows)
                for (QVariant& value : row)
                    if (value.typeId() == QMetaType::QString)
                        value = copies->inOriginalTerms(value.toString());
            showReport(shown, QStringLiteral("【試算】集計報告（元のデータは変更していません）"));
        });
        run.run();
        trial.FormClose();
    });
    setRunning(false);
}

void TMain::BtnUndoClick() {
    if (running_ || !pathBoxSettled())
        return;
    completeInterruptedWork();
    HistoryWindow history(state.StartDir, this);
    history.restore = [this](int number) { restoreRun(number); };
    history.showReport = [this](int number) {
        guarded([&] {
            if (const std::optional<RunRecord> record = RunHistory(state.StartDir).find(number))
                showReport(recordedReport(*record),
                           QStringLiteral("集計報告（%1 回目）").arg(number));
        });
    };
    history.exec();
    // Opened from the list, the report was modal; on its own it is not.
    if (reportWindow_ && reportWindow_->isModal()) {
        reportWindow_->hide();
        reportWindow_->setWindowModality(Qt::NonModal);
        reportWindow_->show();
    }
}

bool TMain::restoreRun(int number) {
    if (running_)
        return false;
    if (!boxes_->askYesNo(this,
                          QStringLiteral("%1 回目の実行の前の状態に戻します。\n"
                                         "A階層のデータと、各B階層の部門の選択が、その時点の"
                                         "内容になります（今の状態は新しい記録として保存します）。"
                                         "\nよろしいですか？")
                              .arg(number),
                          MessageBoxes::Icon::Warning))
        return false;
    setRunning(true);
    // The window lets go of the A level first; it opens it anew afterwards.
    if (!LibXGrid1->commitPendingEdit())
        LibXGrid1->discardPendingEdit();
    state.FormClose();
    state.dm.Session1.setActive(false);
    const bool restored = guarded([&] {
        RunHistory history(state.StartDir);
        const RunRecord undo =
            marubo::restoreRun(history, number, state.workFolder(), kBusyTimeoutMs,
                               [this](const QString& note) { boxes_->showMessage(this, note); });
        boxes_->showMessage(this, QStringLiteral("%1 回目の実行の前の状態に戻しました"
                                                 "（この操作は %2 回目として記録しました）。")
                                      .arg(number)
                                      .arg(undo.number));
    });
    guarded([this] { init(); });
    setRunning(false);
    return restored;
}

void TMain::showReport(const RunReport& report, const QString& title) {
    reportWindow_ = std::make_unique<ReportWindow>(report, title, boxes_, this);
    reportWindow_->setOutputFolder(outputFolder_);
    // Over a modal window (the list of 元に戻す…) a window of its own would be
    // blocked by it; modal itself, it is in front and takes the clicks.
    if (QApplication::activeModalWidget())
        reportWindow_->setWindowModality(Qt::ApplicationModal);
    reportWindow_->show();
    reportWindow_->raise();
    reportWindow_->activateWindow();
}

void TMain::markDepartment(qint64 number) {
    const QAbstractItemModel* list = LibXGrid1->model();
    const int row = int(number - 1);
    if (!list || row < 0 || row >= list->rowCount() || LibXGrid1->currentIndex().row() == row)
        return;
    LibXGrid1->setCurrentIndex(list->index(row, qMax(0, LibXGrid1->currentIndex().column())));
    LibXGrid1->scrollTo(LibXGrid1->currentIndex());
}

void TMain::BtnSummaryClick() {
    if (running_ || !pathBoxSettled())
        return;
    if (!state.BumonReady) {
        boxes_->showMessage(this, QStringLiteral("集計結果を見るA階層のデータフォルダを、"
                                                 "先に指定してください。"));
        return;
    }
    const QString folder = QFileInfo(state.dm.Database1.directory()).absoluteFilePath();
    if (summaryWindow_ && summaryWindow_->aLevel() == folder)
        summaryWindow_->refresh();
    else
        summaryWindow_ = std::make_unique<SummaryWindow>(folder, boxes_, this);
    summaryWindow_->setOutputFolder(outputFolder_);
    summaryWindow_->show();
    summaryWindow_->raise();
    summaryWindow_->activateWindow();
}

void TMain::setRunning(bool running) {
    // The run walks the department list and re-points the handles: nothing
    // else may start meanwhile. Disabled controls still repaint.
    running_ = running;
    // The run changes the books the summary shows: it is read again after.
    if (summaryWindow_ && running)
        summaryWindow_->stop();
    if (summaryWindow_ && !running && summaryWindow_->isVisible())
        summaryWindow_->refresh();
    for (QWidget* control :
         std::initializer_list<QWidget*>{Edit1, Button2, Button3, LibXGrid1, Button1, BitBtn1,
                                         BtnTrial, BtnUndo, BtnSummary, BtnUP})
        control->setEnabled(!running);
    if (!running) // the gauge belongs to the run in progress: empty between runs
        Gauge1->setValue(Gauge1->minimum());
}

bool TMain::confirm(const QString& text) {
    return boxes_->askYesNo(this, text, MessageBoxes::Icon::Warning);
}

void TMain::departmentStarts(const DepartmentInTurn& department) {
    markDepartment(department.number);
}

bool TMain::selectSubDepartments(const DepartmentInTurn& department) {
    marubou->setDepartment(department.number, department.count, department.name, department.folder);
    return marubou->exec() == QDialog::Accepted;
}

void TMain::progress(qsizetype done, qsizetype count) {
    // A range of 0 to 0 would turn the bar into a busy indicator.
    Gauge1->setRange(0, int(qMax<qsizetype>(count, 1)));
    Gauge1->setValue(int(qMin(done, count)));
}

void TMain::processEvents() {
    QCoreApplication::processEvents();
}

void TMain::BtnUPClick() {
    // The version-up's questions go through the window's message boxes.
    class Asker final : public VersionUpWindow {
    public:
        explicit Asker(TMain& window) : window_(window) {}
        bool askInformationYesNo(const QString& text) override {
            return window_.boxes_->askYesNo(&window_, text, MessageBoxes::Icon::Information);
        }
        void showMessage(const QString& text) override {
            window_.boxes_->showMessage(&window_, text);
        }
        void closeMainWindow() override { window_.close(); }
        void setDownloading(bool downloading) override {
            if (downloading)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        }

    private:
        TMain& window_;
    } asker(*this);
    if (!pathBoxSettled())
        return;
    guarded([&] { runVersionUp(asker, state.dm.ProgName, versionUpSettings); });
}

void TMain::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore(); // not while a merge run is in progress
        return;
    }
    closing_ = true;
    // A refused value is dropped without a report: the window is going away.
    LibXGrid1->setErrorHandler([](const QString&) {});
    if (!LibXGrid1->commitPendingEdit())
        LibXGrid1->discardPendingEdit();
    state.FormClose();
    event->accept();
}

void TMain::showMessage(const QString& text) {
    boxes_->showMessage(this, text);
}

bool TMain::guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const Abort&) {
    } catch (const std::exception& error) {
        boxes_->showError(this, failureText(error));
    } catch (...) {
        boxes_->showError(this, unexpectedFailureText());
    }
    return false;
}

} // namespace marubo
