/*
 * A modal dialog that shows the selection's Bumon table in a grid, lets the user change F12 and
 * paints red the input rows the collections take. Showing it sets MarubouC to 1 and queues
 * FormActivate, which opens and recomputes the table; each value stored in the F12 column queues
 * another recompute. Run stores any pending edit and recomputes once more, and only when both
 * succeed sets MarubouC to 0 and accepts; any other close passes through done with MarubouC at 1.
 * Every call into the selection goes through guarded, which turns a failure into an error box and
 * a false result.
 */
#include "Marubou.h"

#include "controls/DataSetModel.h"
#include "controls/LibBtBtn.h"
#include "controls/LibXGrid.h"
#include "controls/MessageBoxes.h"
#include "controls/UiFont.h"
#include "store/EngineError.h"
#include "util/Abort.h"
#include "util/UserError.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace marubo {

namespace {

const QString kCaption = QStringLiteral("部門の選択");
const QString kTitle = QStringLiteral("合計処理を取りたい会計の選択");
const QString kNote = QStringLiteral("赤くマークされた部門が集計されます。\n"
                                     "外す場合は１をとってエンターキーを押してください。\n");
const QString kRun = QStringLiteral("実　　行");
const QString kCancel = QStringLiteral("キャンセル");

const QColor kTitleBackground(0, 0, 255);
const QColor kNoteBackground(252, 207, 194);
const QColor kFixedColumn(225, 253, 251);
const QColor kTaken(255, 128, 128); // an input sub-department the collections take

// Above the title, a band names the department the dialog shows.
constexpr int kDepartmentBand = 44;
constexpr int kClientWidth = 576;
// The grid fills the bottom 524 of the 703 pixels, so it starts at y = 179, below the band, title,
// note and buttons.
constexpr int kClientHeight = 659 + kDepartmentBand;
constexpr int kGridHeight = 524;

QList<controls::GridColumn> gridColumns() {
    using controls::GridColumn;
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // F12 is the fifth column, index 4, which the valueStored handler in the constructor compares
    // against.
    QList<GridColumn> columns{
        {QStringLiteral("code"), QStringLiteral("コード"), 40, true, left, kFixedColumn},
        {QStringLiteral("Bumonmei"), QStringLiteral("部門名"), 280, true, left, kFixedColumn},
        {QStringLiteral("F1"), QStringLiteral("入力区分=1"), 69, true, centre, kFixedColumn},
        {QStringLiteral("F4"), QStringLiteral("部門区分"), 60, true, centre, kFixedColumn},
        {QStringLiteral("F12"), QStringLiteral("集計対象=1"), 72, false, centre},
    };
    columns.last().titleBold = true;
    // Kept in the column list, never shown.
    const QList<std::pair<QString, QString>> hidden{
        {QStringLiteral("F3"), QStringLiteral("非表示=1")},
        {QStringLiteral("F11"), QString()},
        {QStringLiteral("F5"), QStringLiteral("選択2")},
        {QStringLiteral("F6"), QStringLiteral("選択3")},
        {QStringLiteral("F7"), QStringLiteral("選択4")},
        {QStringLiteral("F8"), QString()},
        {QStringLiteral("F9"), QString()},
        {QStringLiteral("F10"), QString()}};
    for (const auto& [field, title] : hidden) {
        // A hidden column with no title takes its field name as title.
        GridColumn column{field, title.isEmpty() ? field : title, 64, true};
        column.visible = false;
        columns << column;
    }
    return columns;
}

} // namespace

Tmarubou::Tmarubou(TDM& dm, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), selection(dm), boxes_(boxes) {
    setWindowTitle(kCaption);
    setFont(uiFont(12));
    setFixedSize(kClientWidth, kClientHeight);
    setModal(true);
    // "集計対象=1" takes 0 or 1 only.
    selection.BumonTB.setFieldRange(QStringLiteral("F12"), 0, 1);

    DepartmentLabel = new QLabel(this);
    DepartmentLabel->setTextFormat(Qt::PlainText);
    DepartmentLabel->setFont(uiFont(15, true));
    DepartmentLabel->setGeometry(22, 4, kClientWidth - 44, 20);
    FolderLabel = new QLabel(this);
    FolderLabel->setTextFormat(Qt::PlainText);
    FolderLabel->setFont(uiFont(12));
    FolderLabel->setGeometry(22, 24, kClientWidth - 44, 16);

    Label1 = new QLabel(kTitle, this);
    Label1->setFont(uiFont(19));
    Label1->setAutoFillBackground(true);
    QPalette titleColours = Label1->palette();
    titleColours.setColor(QPalette::Window, kTitleBackground);
    titleColours.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(titleColours);
    Label1->move(22, 32 + kDepartmentBand);
    Label1->adjustSize();

    Memo1 = new QPlainTextEdit(kNote, this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(uiFont(15));
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette noteColours = Memo1->palette();
    noteColours.setColor(QPalette::Base, kNoteBackground);
    Memo1->setPalette(noteColours);
    // Wide and tall enough for both lines in the Linux font, up to the buttons.
    Memo1->document()->setDocumentMargin(2);
    Memo1->setGeometry(22, 69 + kDepartmentBand, 408, 46);

    Button2 = new QPushButton(kRun, this);
    Button2->setFont(uiFont(16));
    Button2->setGeometry(440, 33 + kDepartmentBand, 100, 40);
    Button2->setAutoDefault(true); // Enter on the focused Run button clicks it
    connect(Button2, &QPushButton::clicked, this, &Tmarubou::Button2Click);

    LibBtBtn1 = new controls::TLibBtBtn(controls::TLibBtBtn::Kind::Cancel, this);
    LibBtBtn1->setText(kCancel);
    LibBtBtn1->setGeometry(440, 89 + kDepartmentBand, 100, 40);
    connect(LibBtBtn1, &QPushButton::clicked, this, &Tmarubou::LibBtBtn1Click);
    // A click on Run or Cancel leaves the focus in the grid, so that a value
    // still being typed is stored by Run (which can refuse it) and dropped by Cancel.
    Button2->setFocusPolicy(Qt::TabFocus);
    LibBtBtn1->setFocusPolicy(Qt::TabFocus);

    LibBtBtn2 = new controls::TLibBtBtn(controls::TLibBtBtn::Kind::Close, this);
    LibBtBtn2->setGeometry(546, 33 + kDepartmentBand, 100, 40);
    LibBtBtn2->hide();

    FixDBGrid1 = new controls::TLibXGrid(this);
    model_ = std::make_unique<controls::DataSetModel>(selection.BumonTB, gridColumns());
    FixDBGrid1->setDataSetModel(model_.get());
    FixDBGrid1->setFont(uiFont(15));
    FixDBGrid1->horizontalHeader()->setFont(uiFont(12));
    FixDBGrid1->setFixedColumns(4);
    FixDBGrid1->setGeometry(0, kClientHeight - kGridHeight, kClientWidth, kGridHeight);
    FixDBGrid1->setErrorHandler(
        [this](const QString& message) { boxes_.showError(this, message); });
    FixDBGrid1->setMessageBoxes(&boxes_);
    FixDBGrid1->setDrawColumnCell(
        [this](QPainter& painter, QStyleOptionViewItem& option, const QModelIndex& index,
               const std::function<void(const QStyleOptionViewItem&)>& drawDefault) {
            Q_UNUSED(painter);
            // For any other row the callback returns at once without changing the option; painter
            // is not used.
            if (!paintedRed(index.row()))
                return;
            option.backgroundBrush = kTaken;
            drawDefault(option); // the cell filled red, then its text as usual
        });
    FixDBGrid1->setKeyPress([this](QChar key) { FixDBGrid1KeyPress(key); });
    // Every stored change of 集計対象=1 is recomputed at once, so that the red
    // rows are always the ones the run takes. Queued: the grid finishes its
    // own edit (and an Enter its row move) first.
    const int choiceColumn = 4;
    connect(model_.get(), &controls::DataSetModel::valueStored, this,
            [this, choiceColumn](int, int column) {
                if (column == choiceColumn)
                    QTimer::singleShot(0, this, &Tmarubou::recompute);
            });
    // With number 0 the caption stands alone and both department labels start empty.
    setDepartment(0, 0, QString(), QString());

    // Tab goes from Run to Cancel to the grid.
    setTabOrder(Button2, LibBtBtn1);
    setTabOrder(LibBtBtn1, FixDBGrid1);
}

Tmarubou::~Tmarubou() {
    // The grid is a child widget, deleted by QWidget's destructor after model_ has already been
    // destroyed with the members, so it is detached from the model first.
    FixDBGrid1->setDataSetModel(nullptr);
}

void Tmarubou::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the frame on the available area of the dialog's screen, after the base class has
    // shown it.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Set on every show, so a close without a successful Run reads as cancelled; FormActivate is
    // queued to run once the show has finished.
    MarubouC = 1;
    QTimer::singleShot(0, this, &Tmarubou::FormActivate);
}

void Tmarubou::FormActivate() {
    guarded([this] { selection.activate(); });
    // Run takes the focus whether or not the activate succeeded.
    Button2->setFocus();
}

void Tmarubou::Button2Click() {
    // A value still being typed is stored first; when it is refused, the
    // dialog stays open with the error shown.
    if (!FixDBGrid1->commitPendingEdit())
        return;
    // Recomputes even when the queued recompute for the last edit has not run yet; on failure the
    // dialog stays open and MarubouC keeps its 1.
    if (!guarded([this] { selection.SetSelection(); }))
        return;
    MarubouC = 0;
    accept();
}

void Tmarubou::LibBtBtn1Click() {
    // The button's kind has already closed the dialog (done() below).
    FixDBGrid1->discardPendingEdit();
    MarubouC = 1;
    // The isVisible check keeps reject from running a second time after the button's own close.
    if (isVisible())
        reject();
}

void Tmarubou::FixDBGrid1KeyPress(QChar key) {
    // Character 13, a carriage return, moves the table to the next row; a move that fails shows
    // its error through guarded.
    if (key == QChar(13))
        guarded([this] { selection.BumonTB.next(); });
}

void Tmarubou::recompute() {
    // Not after the dialog has closed its table (Run recomputes by itself).
    if (isVisible() && selection.BumonTB.isActive())
        guarded([this] { selection.SetSelection(); });
}

void Tmarubou::setDepartment(qint64 number, qsizetype count, const QString& name,
                             const QString& folder) {
    // A number of 0 or below clears the labels and restores the plain caption.
    if (number <= 0) {
        setWindowTitle(kCaption);
        DepartmentLabel->clear();
        FolderLabel->clear();
        return;
    }
    // For number 2 of 5 this gives "部門 2 / 5", used with the name both in the window title and in
    // the department label.
    const QString place = QStringLiteral("部門 %1 / %2").arg(number).arg(count);
    setWindowTitle(QStringLiteral("%1　%2　%3").arg(kCaption, place, name));
    DepartmentLabel->setText(QStringLiteral("%1　%2").arg(place, name));
    const QString shown = QStringLiteral("フォルダ：%1").arg(QDir::toNativeSeparators(folder));
    // The folder text is shortened in the middle to the label's 532-pixel width; the tooltip keeps
    // the whole path.
    FolderLabel->setText(
        FolderLabel->fontMetrics().elidedText(shown, Qt::ElideMiddle, FolderLabel->width()));
    FolderLabel->setToolTip(shown);
}

void Tmarubou::done(int result) {
    // Every close, Run included, passes here: any other result drops a value still being typed and
    // marks the dialog cancelled, and the table is closed in every case.
    if (result != QDialog::Accepted) {
        FixDBGrid1->discardPendingEdit();
        MarubouC = 1;
    }
    selection.close();
    QDialog::done(result);
}

bool Tmarubou::paintedRed(int row) {
    store::Table& table = selection.BumonTB;
    if (!table.isActive())
        return false;
    const store::Field* taken = table.findField(QStringLiteral("F11"));
    const store::Field* input = table.findField(QStringLiteral("F1"));
    // Without F11 or F1 in the table nothing is painted red.
    if (!taken || !input)
        return false;
    try {
        // Red needs both F11 = 1 and F1 = 1, so a summary row that MarkSelected took, such as the
        // first of its block, is not painted.
        return table.valueAt(row, taken->index()).toLongLong() == 1 &&
               table.valueAt(row, input->index()).toLongLong() == 1;
    } catch (const store::EngineError&) {
        // A read the engine refuses leaves the cell unpainted rather than breaking the drawing.
        return false;
    }
}

bool Tmarubou::guarded(const std::function<void()>& work) {
    // Abort, which the table's insert and delete hooks throw, ends the work with no message; other
    // exceptions are shown with failureText or unexpectedFailureText. The result is true only when
    // the work returned normally.
    try {
        work();
        return true;
    } catch (const Abort&) {
    } catch (const std::exception& error) {
        boxes_.showError(this, failureText(error));
    } catch (...) {
        boxes_.showError(this, unexpectedFailureText());
    }
    return false;
}

} // namespace marubo
