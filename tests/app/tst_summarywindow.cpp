/*
 * Tests the window that shows consolidated sums for an A level built by makeSummaryALevel. Shown
 * builds the window with RecordedBoxes, which collects its error messages, shows it, and waits for
 * the computed signal when a computation is running. Its helpers then read the window's table
 * model as displayed. The cases check formatting, sorting with the 合計 row kept last, and the
 * frozen account columns. They also cover the drill-down into FigureLinesWindow, which reads the
 * current voucher lines and compares their sum with the table. The rest covers CSV and xlsx output
 * through Chooser, a measure whose query fails, and a folder with no A level data.
 */
#include "support/RecordedBoxes.h"
#include "support/SummaryFixture.h"
#include "support/XlsxFile.h"

#include "app/SummaryWindow.h"
#include "controls/FileChooser.h"
#include "controls/FrozenColumnsView.h"
#include "merge/SummaryOutput.h"

#include <QBrush>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace marubo;
using namespace marubo::test;

namespace {

// Every save dialog is answered with the preset file, and each proposed path is kept in suggested
// so its name can be checked. Open dialogs return an empty path.
struct Chooser : FileChooser {
    QString file;
    QStringList suggested;
    QString saveFile(QWidget*, const QString&, const QString& proposed) override {
        suggested << proposed;
        return file;
    }
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveSheetFile(QWidget*, const QString&, const QString& proposed) override {
        suggested << proposed;
        return file;
    }
};

// The window on an A level, with its sums shown.
struct Shown {
    RecordedBoxes boxes;
    std::unique_ptr<SummaryWindow> window;
    // The spy is made before show so that a computed signal emitted during show is not missed. The
    // wait, of up to 20 seconds, happens only while the window reports itself busy.
    explicit Shown(const QString& aLevel) {
        window = std::make_unique<SummaryWindow>(aLevel, &boxes);
        QSignalSpy computed(window.get(), &SummaryWindow::computed);
        window->show();
        if (window->busy())
            computed.wait(20000);
    }
    // The window's table model, so rows come in the order currently displayed, after any sort.
    QAbstractItemModel& table() const { return *window->table->model(); }
    // The texts of a row of the table as shown (sorted).
    QStringList row(int row) const {
        QStringList texts;
        for (int c = 0; c < table().columnCount(); ++c)
            texts << table().index(row, c).data().toString();
        return texts;
    }
    QStringList titles() const {
        QStringList texts;
        for (int c = 0; c < table().columnCount(); ++c)
            texts << table().headerData(c, Qt::Horizontal).toString();
        return texts;
    }
    // The row whose first column holds the code, or -1 when no row does, which then gives invalid
    // indexes.
    int rowOf(const QString& code) const {
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().index(r, 0).data().toString() == code)
                return r;
        return -1;
    }
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// 集計結果: the window over the consolidated sums, its drill-down and output.
class TestSummaryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheSums();
    void sortKeepsTheTotalLast_data();
    void sortKeepsTheTotalLast();
    void frozenAccountColumns();
    void linesBehindAFigure();
    void changedSinceTheSums();
    void figuresWithoutLines_data();
    void figuresWithoutLines();
    void filesOfTheTable();
    void oneMeasureFails_data();
    void oneMeasureFails();
    void notAnALevel();
};

void TestSummaryWindow::showsTheSums() {
    TestFolder folder;
    Shown shown(makeSummaryALevel(folder));
    // Debit is the measure shown at first. The columns are code, name, one per department and 合計.
    QCOMPARE(shown.window->measure(), SummaryMeasure::Debit);
    QCOMPARE(shown.titles(), (QStringList{"科目コード", "科目名", "0:A階層", "1:さくら園",
                                          "2:ひまわり苑", "合計"}));
    // Negatives show with △ and thousands separators: 50,000 + 300,000 − 1,200 = 348,800.
    QCOMPARE(shown.row(0), (QStringList{"1110", "現金", "50,000", "300,000", "△1,200", "348,800"}));
    // Up to four decimals are kept: 0.0001 + 102,500.5 + 80,000 = 182,500.5001.
    QCOMPARE(shown.row(2),
             (QStringList{"5110", "職員給料", "0.0001", "102,500.5", "80,000", "182,500.5001"}));
    const int last = shown.table().rowCount() - 1;
    // The last row sums each column: 50,000.0001 + 402,500.5 + 79,500 = 532,000.5001.
    QCOMPARE(shown.row(last),
             (QStringList{"合計", "", "50,000.0001", "402,500.5", "79,500", "532,000.5001"}));
    // Negative amounts are marked in red, the totals in bold.
    const QBrush red = shown.table().index(0, 4).data(Qt::ForegroundRole).value<QBrush>();
    // Only the △1,200 cell is coloured red. The positive cell beside it has no foreground role at
    // all.
    QVERIFY(red.color().red() > 150 && red.color().green() < 50);
    QVERIFY(!shown.table().index(0, 3).data(Qt::ForegroundRole).isValid());
    // Both the 合計 row and the 合計 column are bold.
    QVERIFY(shown.table().index(last, 2).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(shown.table().index(0, 5).data(Qt::FontRole).value<QFont>().bold());
    // Row 4's account is missing from the account list, and its tooltip says so.
    QVERIFY(
        shown.table().index(4, 1).data(Qt::ToolTipRole).toString().contains("科目の一覧にない"));
    // The status reports how many voucher lines went into the sums.
    QVERIFY(shown.window->statusLabel->text().contains(QStringLiteral("伝票明細 9 行")));

    // Changing the measure redisplays the table from that measure's sums, without another wait.
    shown.window->setMeasure(SummaryMeasure::Budget);
    QCOMPARE(shown.row(1), (QStringList{"4110", "介護保険事業収益", "100,000", "900,000", "500,000",
                                        "1,500,000"}));
    QCOMPARE(shown.row(2).at(4), QStringLiteral("△25,000"));
    QVERIFY(shown.boxes.errors.isEmpty());
}

void TestSummaryWindow::sortKeepsTheTotalLast_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("codes");
    // In every sort the 合計 row stays last and only the account rows move. For "amount up", column
    // 4 puts 1110 at △1,200 first and 5110 at 80,000 last.
    QTest::newRow("code down") << 0 << Qt::DescendingOrder
                               << QStringList{"9990", "6001", "5110", "4110", "1110", "合計"};
    QTest::newRow("amount up") << 4 << Qt::AscendingOrder
                               << QStringList{"1110", "4110", "6001", "9990", "5110", "合計"};
    QTest::newRow("total down") << 5 << Qt::DescendingOrder
                                << QStringList{"1110", "5110", "9990", "4110", "6001", "合計"};
}

void TestSummaryWindow::sortKeepsTheTotalLast() {
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, codes);
    TestFolder folder;
    Shown shown(makeSummaryALevel(folder));
    shown.window->table->sortByColumn(column, order);
    QStringList seen;
    for (int r = 0; r < shown.table().rowCount(); ++r)
        seen << shown.table().index(r, 0).data().toString();
    QCOMPARE(seen, codes);
}

void TestSummaryWindow::frozenAccountColumns() {
    TestFolder folder;
    Shown shown(makeSummaryALevel(folder));
    // A window narrower than the table makes it scroll sideways, and the short wait lets the
    // layout settle before the frozen part is measured.
    shown.window->resize(500, 400); // narrower than the table
    QTest::qWait(20);
    controls::FrozenColumnsView& table = *shown.window->table;
    QTableView& frozen = *table.frozenView();
    QVERIFY(frozen.isVisible());
    QVERIFY(!frozen.isColumnHidden(0) && !frozen.isColumnHidden(1));
    QVERIFY(frozen.isColumnHidden(2));
    // The frozen view covers exactly the code and name columns, so its width is the sum of those
    // two.
    QCOMPARE(frozen.width(), table.columnWidth(0) + table.columnWidth(1));
    // Scrolled sideways, the account columns stay where they were.
    const QPoint before = frozen.pos();
    table.scrollTo(table.model()->index(0, 5));
    QVERIFY(table.horizontalScrollBar()->value() > 0);
    QCOMPARE(frozen.pos(), before);
    // A title of the frozen part sorts the whole table.
    frozen.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    // A sort indicator set on the frozen view's header reaches the main table. Sorting names
    // descending puts 職員給料 first.
    QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(shown.table().index(0, 1).data().toString(), QStringLiteral("職員給料"));
}

void TestSummaryWindow::linesBehindAFigure() {
    TestFolder folder;
    Shown shown(makeSummaryALevel(folder));
    const int row = shown.rowOf("5110");
    // Enter on the current cell opens its lines, as a double-click does.
    shown.window->table->setFocus();
    shown.window->table->setCurrentIndex(shown.table().index(row, 3)); // 1:さくら園
    // Return on the current cell, here account 5110 in department 1, opens that figure's voucher
    // lines.
    QTest::keyClick(shown.window->table, Qt::Key_Return);
    FigureLinesWindow* lines = shown.window->linesWindow();
    QVERIFY(lines && lines->isVisible());
    QAbstractItemModel& model = *lines->table->model();
    // Two lines lie behind 102,500.5. The second is a 2,500.5 line from 1110 to 5110.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, FigureLinesWindow::Date).data().toString(),
             QStringLiteral("2017/04/10"));
    QCOMPARE(model.index(1, FigureLinesWindow::Voucher).data().toString(), QStringLiteral("10001"));
    QCOMPARE(model.index(1, FigureLinesWindow::DebitAccount).data().toString(),
             QStringLiteral("5110 職員給料"));
    QCOMPARE(model.index(1, FigureLinesWindow::CreditAccount).data().toString(),
             QStringLiteral("1110 現金"));
    QCOMPARE(model.index(1, FigureLinesWindow::Counted).data().toString(),
             QStringLiteral("2,500.5"));
    QCOMPARE(model.index(0, FigureLinesWindow::Department).data().toString(),
             QStringLiteral("1:さくら園"));
    QVERIFY(lines->headingLabel->text().contains(QStringLiteral("5110 職員給料")));
    // The lines' sum equals the table's value, and the label says they agree.
    QVERIFY2(lines->sumLabel->text().contains(QStringLiteral("102,500.5（表の値と一致）")),
             qPrintable(lines->sumLabel->text()));
    // The folder label points at the department's own data folder.
    QVERIFY2(lines->folderLabel->text().contains(QStringLiteral("/data/B01")),
             qPrintable(lines->folderLabel->text()));
    QVERIFY(shown.window->statusLabel->text().contains(QStringLiteral("ダブルクリック")));

    // The 合計 row: every line of the department.
    const QModelIndex totalRow = shown.table().index(shown.rowOf("合計"), 3);
    QVERIFY(totalRow.data(Qt::ToolTipRole).toString().contains(QStringLiteral("ダブルクリック")));
    // A cell of the 合計 row opens every line of that department, whatever the account, and their
    // sum matches the 合計 row's 402,500.5.
    QVERIFY(shown.window->openFigure(totalRow));
    lines = shown.window->linesWindow();
    QCOMPARE(lines->table->model()->rowCount(), 3);
    QVERIFY(lines->headingLabel->text().contains(QStringLiteral("全科目")));
    QVERIFY2(lines->sumLabel->text().contains(QStringLiteral("402,500.5（表の値と一致）")),
             qPrintable(lines->sumLabel->text()));

    // The 合計 column, by a double-click: every department's lines, each naming
    // its own folder.
    shown.window->setMeasure(SummaryMeasure::Credit);
    QTableView& table = *shown.window->table;
    const QRect total = table.visualRect(table.model()->index(shown.rowOf("1110"), 5));
    // A click followed by a double-click on the 合計 column of 1110 under Credit gathers that
    // account's lines from every department.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, total.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, total.center());
    lines = shown.window->linesWindow();
    QCOMPARE(lines->table->model()->rowCount(), 4);
    QVERIFY(lines->sumLabel->text().contains(QStringLiteral("183,200.5（表の値と一致）")));
    lines->table->selectRow(3);
    QVERIFY2(
        lines->folderLabel->text().contains(QStringLiteral("2:ひまわり苑 のフォルダ：/data/B02")),
        qPrintable(lines->folderLabel->text()));
    // A line without a sub-account shows an empty cell, and one with a sub-account shows its code
    // and name.
    QCOMPARE(lines->table->model()->index(0, FigureLinesWindow::DebitSubAccount).data().toString(),
             QString());
    // A sub-account shows with its name.
    shown.window->setMeasure(SummaryMeasure::Debit);
    QVERIFY(shown.window->openFigure(shown.table().index(shown.rowOf("1110"), 3)));
    QCOMPARE(shown.window->linesWindow()
                 ->table->model()
                 ->index(0, FigureLinesWindow::DebitSubAccount)
                 .data()
                 .toString(),
             QStringLiteral("001 本店"));
    QVERIFY(shown.boxes.errors.isEmpty());
}

void TestSummaryWindow::changedSinceTheSums() {
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    Shown shown(a);
    // A voucher line is added after the sums were taken. Drilling down reads the lines as they are
    // now, so 102,501.5 no longer agrees with the table's 102,500.5, a difference of 1.
    putRows(a, "denpyou1", {voucherLine(10009, 1, "2017-07-01", "5110", "1110", 1, 1, 1)});
    QVERIFY(shown.window->openFigure(shown.table().index(shown.rowOf("5110"), 3)));
    const QString text = shown.window->linesWindow()->sumLabel->text();
    QVERIFY2(text.contains(QStringLiteral("102,501.5 は、表の値 102,500.5 と合いません")),
             qPrintable(text));
    // 再集計 reads the books again.
    QSignalSpy computed(shown.window.get(), &SummaryWindow::computed);
    // The refresh button recomputes from the books, and the table then shows the new 102,501.5.
    shown.window->refreshButton->click();
    QVERIFY(computed.wait(20000));
    QCOMPARE(shown.row(shown.rowOf("5110")).at(3), QStringLiteral("102,501.5"));
}

void TestSummaryWindow::figuresWithoutLines_data() {
    QTest::addColumn<SummaryMeasure>("measure");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Budget and BroughtForward figures come from the account table, so there are no voucher lines
    // behind them, not even for the 合計 row.
    QTest::newRow("master figure") << SummaryMeasure::Budget << "4110"
                                   << "元になる伝票明細はありません";
    QTest::newRow("master total row") << SummaryMeasure::BroughtForward << "合計"
                                      << "元になる伝票明細はありません";
}

void TestSummaryWindow::figuresWithoutLines() {
    QFETCH(SummaryMeasure, measure);
    QFETCH(QString, code);
    QFETCH(QString, message);
    TestFolder folder;
    Shown shown(makeSummaryALevel(folder));
    shown.window->setMeasure(measure);
    // Nothing offers a drill-down that does not open.
    QVERIFY(!shown.window->statusLabel->text().contains(QStringLiteral("ダブルクリック")));
    QVERIFY(!shown.table().index(shown.rowOf(code), 3).data(Qt::ToolTipRole).isValid());
    QVERIFY(!shown.window->openFigure(shown.table().index(shown.rowOf(code), 3)));
    QVERIFY(!shown.window->linesWindow());
    QCOMPARE(shown.boxes.errors.size(), 1);
    QVERIFY2(shown.boxes.errors.first().contains(message), qPrintable(shown.boxes.errors.first()));
    // The account columns have no figure at all.
    QVERIFY(!shown.window->openFigure(shown.table().index(0, 1)));
    QCOMPARE(shown.boxes.errors.size(), 1);
}

void TestSummaryWindow::filesOfTheTable() {
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    Shown shown(a);
    Chooser chooser;
    QString opened;
    shown.window->setFileChooser(&chooser);
    shown.window->setOutputFolder(folder.path());
    // The opener records the path it was given instead of launching a spreadsheet program, and
    // reports success.
    shown.window->setSheetOpener([&opened](const QString& path) {
        opened = path;
        return true;
    });
    shown.window->setMeasure(SummaryMeasure::Difference);
    // Sorted on screen, the file keeps the accounts in code order: the batch's file.
    shown.window->table->sortByColumn(5, Qt::DescendingOrder);
    chooser.file = folder.path() + QStringLiteral("/window.csv");
    shown.window->exportCsv();
    // Proposed in the output folder, named after the measure and the day.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The proposed name sits in the output folder and carries the measure and today's date as
    // yyyyMMdd.
    QCOMPARE(
        chooser.suggested,
        QStringList{QDir(folder.path()).filePath(QStringLiteral("集計結果_差引_%1.csv").arg(day))});
    const QString batch = folder.path() + QStringLiteral("/batch.csv");
    QCOMPARE(writeSummaryCsv(a, SummaryMeasure::Difference, batch), 7);
    QCOMPARE(bytesOf(chooser.file), bytesOf(batch));

    chooser.file = folder.path() + QStringLiteral("/window.xlsx");
    shown.window->exportSheet();
    // The sheet opener is called with the file just written.
    QCOMPARE(opened, chooser.file);
    XlsxFile sheet(chooser.file);
    QVERIFY(sheet.ok());
    QCOMPARE(sheet.sheetName(), QStringLiteral("集計結果（差引）"));
    QCOMPARE(sheet.value("C1"), QStringLiteral("0:A階層"));
    QCOMPARE(sheet.value("A2"), QStringLiteral("1110"));
    // Cells hold raw numbers, such as -81900. The red △ display and the up-to-four-decimal display
    // come from number formats, not from the stored text.
    QCOMPARE(sheet.value("E2"), QStringLiteral("-81900"));
    QCOMPARE(sheet.value("F6"), QStringLiteral("699.9999"));
    QCOMPARE(sheet.value("A7"), QStringLiteral("合計"));
    QVERIFY(sheet.formatCode("E2").contains(QStringLiteral("[Red]\"△\"#,##0")));
    QVERIFY(sheet.formatCode("F6").contains(QStringLiteral("#,##0.0###")));
    // Bold marks the 合計 row, row 7, and the 合計 column, F. An ordinary cell such as C2 has none.
    QCOMPARE(sheet.font("C7").elementsByTagName("b").size(), 1); // the total row
    QCOMPARE(sheet.font("F2").elementsByTagName("b").size(), 1); // the total column
    QCOMPARE(sheet.font("C2").elementsByTagName("b").size(), 0);
    const QDomElement pane =
        sheet.xml("xl/worksheets/sheet1.xml").elementsByTagName("pane").item(0).toElement();
    // The sheet freezes two columns and the title row, as the window does.
    QCOMPARE(pane.attribute("xSplit"), QStringLiteral("2"));
    QCOMPARE(pane.attribute("ySplit"), QStringLiteral("1"));
    QCOMPARE(pane.attribute("state"), QStringLiteral("frozen"));

    // A file that cannot be written is reported and nothing is left behind.
    chooser.file = folder.path() + QStringLiteral("/no/such/folder/x.csv");
    shown.window->exportCsv();
    // A path inside folders that do not exist is reported with exactly one error message.
    QCOMPARE(shown.boxes.errors, QStringList{QStringLiteral("ＣＳＶファイルが作成できません。")});
}

void TestSummaryWindow::oneMeasureFails_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<SummaryMeasure>("failing");
    QTest::addColumn<SummaryMeasure>("shown");
    // Each row breaks exactly one measure: dropping 前年実績 breaks LastYearActual, and text in
    // Lkingaku breaks Difference.
    QTest::newRow("no 前年実績") << "ALTER TABLE Mkamoku DROP COLUMN \"前年実績\""
                                 << SummaryMeasure::LastYearActual << SummaryMeasure::Budget;
    QTest::newRow("text in Lkingaku") << "UPDATE denpyou1 SET Lkingaku = '1,000' WHERE SNo = 20001"
                                      << SummaryMeasure::Difference << SummaryMeasure::Credit;
}

void TestSummaryWindow::oneMeasureFails() {
    QFETCH(QString, sql);
    QFETCH(SummaryMeasure, failing);
    QFETCH(SummaryMeasure, shown);
    TestFolder folder;
    const QString a = makeSummaryALevel(folder);
    TestFolder::sql(a, {sql});
    Shown window(a);
    window.window->setMeasure(failing);
    // The failing measure shows an empty table, and the status names the column behind the
    // failure.
    QCOMPARE(window.table().rowCount(), 0);
    QVERIFY2(window.window->statusLabel->text().contains(
                 failing == SummaryMeasure::Difference ? "Lkingaku" : "前年実績"),
             qPrintable(window.window->statusLabel->text()));
    window.window->setMeasure(shown);
    // Another measure still computes normally on the same data: five accounts plus the 合計 row.
    QCOMPARE(window.table().rowCount(), 6); // five accounts and the 合計 row
    QVERIFY(window.window->statusLabel->text().contains(QStringLiteral("集計しました")));
}

void TestSummaryWindow::notAnALevel() {
    TestFolder folder;
    // A folder with no A level data gives an empty table and exactly one error. The refresh button
    // stays enabled so the user can try again.
    Shown shown(folder.sub("empty"));
    QCOMPARE(shown.table().rowCount(), 0);
    QCOMPARE(shown.boxes.errors.size(), 1);
    QVERIFY(shown.boxes.errors.first().contains(QStringLiteral("A階層のデータがありません")));
    QVERIFY(shown.window->refreshButton->isEnabled());
}

QTEST_MAIN(TestSummaryWindow)
#include "tst_summarywindow.moc"
