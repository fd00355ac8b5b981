/*
 * Shows one figure's voucher lines in a read-only table with a summary label and a
 * department-folder label. A table model reads the window's own copies of the lines and names. A
 * sort proxy orders the rows by a raw sort role, so numbers sort as numbers. The sum label
 * compares the lines' total with the figure and turns red when they differ. When a row becomes
 * current, its department number is read back through the proxy and looked up to show that
 * department's folder.
 */
#include "FigureLinesWindow.h"

#include "SummaryModel.h"
#include "controls/UiFont.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace marubo {

namespace {

// Used for negative amounts and for a sum that disagrees with the figure.
const QColor kNegative(200, 0, 0);
// Carries raw values for sorting: amounts and voucher and line numbers as integers, the department
// as its number, and everything else as the shown text.
constexpr int kSortRole = Qt::UserRole;

// An empty code gives an empty cell even when a name exists; code "5110" with name "売上" gives
// "5110 売上", and without a name just "5110".
QString codeAndName(const QString& code, const QString& name) {
    if (code.isEmpty())
        return {};
    return name.isEmpty() ? code : code + QLatin1Char(' ') + name;
}

// One row per entry of lines.lines and one column per Column value; the model holds references and
// owns nothing.
class LinesModel : public QAbstractTableModel {
public:
    LinesModel(const LinesOfFigure& lines, const FigureLinesWindow::Names& names, QObject* parent)
        : QAbstractTableModel(parent), lines_(lines), names_(names) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a child level, which this flat table does not have.
        return parent.isValid() ? 0 : int(lines_.lines.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : FigureLinesWindow::ColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const QStringList titles = {
            QStringLiteral("部門"),     QStringLiteral("日付"),     QStringLiteral("伝票番号"),
            QStringLiteral("行"),       QStringLiteral("借方科目"), QStringLiteral("借方補助"),
            QStringLiteral("貸方科目"), QStringLiteral("貸方補助"), QStringLiteral("借方金額"),
            QStringLiteral("貸方金額"), QStringLiteral("集計額"),   QStringLiteral("摘要１"),
            QStringLiteral("摘要２")};
        // value() returns an empty string for a section outside the thirteen titles.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Only the three amount columns yield a value; nullopt for the others drives the text,
    // alignment and colour choices in data().
    std::optional<qint64> amount(const LineBehind& line, int column) const {
        switch (column) {
        case FigureLinesWindow::DebitAmount:
            return line.debit;
        case FigureLinesWindow::CreditAmount:
            return line.credit;
        case FigureLinesWindow::Counted:
            return line.counted;
        default:
            return std::nullopt;
        }
    }

    QString text(const LineBehind& line, int column) const {
        switch (column) {
        case FigureLinesWindow::Department:
            // A department number missing from the names gives an empty title.
            return names_.departments.value(line.number).first;
        case FigureLinesWindow::Date:
            // Replaces hyphens with slashes in a copy; the stored date text is unchanged.
            return QString(line.date).replace(u'-', u'/');
        case FigureLinesWindow::DebitAccount:
            // Account names are keyed by the code's UTF-8 bytes. Sub-account names are keyed by
            // the (account, sub) pair, so the same sub code under two accounts can have two names.
            return codeAndName(line.debitCode, names_.accounts.value(line.debitCode.toUtf8()));
        case FigureLinesWindow::DebitSubAccount:
            return codeAndName(line.debitSubCode,
                               names_.subAccounts.value({line.debitCode, line.debitSubCode}));
        case FigureLinesWindow::CreditAccount:
            return codeAndName(line.creditCode, names_.accounts.value(line.creditCode.toUtf8()));
        case FigureLinesWindow::CreditSubAccount:
            return codeAndName(line.creditSubCode,
                               names_.subAccounts.value({line.creditCode, line.creditSubCode}));
        case FigureLinesWindow::Text1:
            return line.text1;
        case FigureLinesWindow::Text2:
            return line.text2;
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const LineBehind& line = lines_.lines[index.row()];
        const int column = index.column();
        const std::optional<qint64> value = amount(line, column);
        const bool number =
            column == FigureLinesWindow::Voucher || column == FigureLinesWindow::Line;
        switch (role) {
        case Qt::DisplayRole:
            if (value)
                return shownAmount(*value);
            if (number)
                return QString::number(column == FigureLinesWindow::Voucher ? line.voucher
                                                                            : line.line);
            return text(line, column);
        // The proxy sorts on these values, so "10" sorts after "9" and departments sort by number,
        // not by title.
        case kSortRole:
            if (value)
                return *value;
            if (column == FigureLinesWindow::Department)
                return line.number;
            if (number)
                return column == FigureLinesWindow::Voucher ? line.voucher : line.line;
            return text(line, column);
        case Qt::TextAlignmentRole:
            // Amounts and voucher and line numbers are right-aligned; the text columns are
            // left-aligned.
            return QVariant::fromValue(value || number ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (value && *value < 0)
                return QBrush(kNegative);
            return {};
        default:
            return {};
        }
    }

private:
    // These must stay alive as long as the model; the window passes its own members.
    const LinesOfFigure& lines_;
    const FigureLinesWindow::Names& names_;
};

} // namespace

FigureLinesWindow::FigureLinesWindow(const QString& heading, const LinesOfFigure& lines,
                                     qint64 figure, Names names, QWidget* parent)
    : QWidget(parent, Qt::Window), lines_(lines), names_(std::move(names)) {
    setWindowTitle(QStringLiteral("集計結果の明細"));
    setFont(uiFont(12));
    resize(1100, 460);
    // Closing only hides the window; its owner decides when it is deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);

    headingLabel = new QLabel(heading, this);
    headingLabel->setTextFormat(Qt::PlainText);
    headingLabel->setFont(uiFont(14, true));

    // Built on the members, not on the constructor's arguments, because the model keeps references
    // to them.
    auto* model = new LinesModel(lines_, names_, this);
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(model);
    sorted->setSortRole(kSortRole);
    table = new QTableView(this);
    table->setModel(sorted);
    table->setSortingEnabled(true);
    // A section of -1 leaves every column unsorted, so the rows start in the order of lines.lines.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // date order as read
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->resizeColumnsToContents();
    // The description columns are first sized to their contents and then capped at 260 px; the
    // other columns keep their content width.
    for (int column : {int(Text1), int(Text2)})
        table->setColumnWidth(column, qMin(table->columnWidth(column), 260));

    // A mismatch means the A-level data changed after consolidation; the label asks for a recount
    // and is coloured red.
    const bool agrees = lines_.sum == figure;
    QString counted = QStringLiteral("%1 行").arg(lines_.count);
    // The count can exceed the lines held. With a count of 1200 and 1000 held lines, it reads
    // "1200 行（最初の 1000 行を表示）".
    if (lines_.count > lines_.lines.size())
        counted += QStringLiteral("（最初の %1 行を表示）").arg(lines_.lines.size());
    sumLabel = new QLabel(this);
    sumLabel->setTextFormat(Qt::PlainText);
    sumLabel->setText(agrees ? QStringLiteral("%1　集計額の合計 %2（表の値と一致）")
                                   .arg(counted, shownAmount(lines_.sum))
                             : QStringLiteral("%1　集計額の合計 %2 は、表の値 %3 と合いません。"
                                              "集計の後でA階層のデータが変わっています。"
                                              "「再集計」で読み直してください。")
                                   .arg(counted, shownAmount(lines_.sum), shownAmount(figure)));
    if (!agrees) {
        QPalette palette = sumLabel->palette();
        palette.setColor(QPalette::WindowText, kNegative);
        sumLabel->setPalette(palette);
    }
    folderLabel = new QLabel(QStringLiteral("行を選ぶと、その部門のフォルダを表示します。"), this);
    folderLabel->setTextFormat(Qt::PlainText);
    folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row given here is a proxy row; showFolderOf maps it through the proxy.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showFolderOf(current.row()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel);
    layout->addWidget(table, 1);
    layout->addWidget(sumLabel);
    layout->addWidget(folderLabel);
    // Selecting a row makes it current, which fills the folder label at once; an empty table keeps
    // the hint text.
    if (!lines_.lines.isEmpty())
        table->selectRow(0);
}

void FigureLinesWindow::showFolderOf(int proxyRow) {
    // Indexing the table's model, which is the proxy, keeps the sorted row correct. The Department
    // column's sort role then yields the department number.
    const QModelIndex index = table->model()->index(proxyRow, Department);
    // The row is -1 when no row is current; the label then keeps its previous text.
    if (!index.isValid())
        return;
    const qint64 number = index.data(kSortRole).toLongLong();
    // An unknown number gives an empty title and folder, which produces the "no folder" message.
    const auto& [title, folder] = names_.departments.value(number);
    folderLabel->setText(
        folder.isEmpty()
            ? QStringLiteral("%1：部門の一覧にフォルダがありません。").arg(title)
            : QStringLiteral("%1 のフォルダ：%2").arg(title, QDir::toNativeSeparators(folder)));
}

} // namespace marubo
