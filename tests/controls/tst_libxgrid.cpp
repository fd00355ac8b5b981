/*
 * Tests the exchange grid's CSV export and import, and its spreadsheet output, against a real
 * table X that each test builds through the Exchange fixture. The fixture owns the folder,
 * session, table, model, recording message boxes and grid, and points the grid's CSV file into the
 * test folder. The blocking runs are driven from inside: Canceller polls on a zero-interval timer
 * for the progress window and acts at a chosen row, and pickFromMenu schedules its pick before it
 * sends the context-menu event. Chooser and Viewer answer the grid's file questions and its
 * requests to open a sheet, and record what they were given.
 */
#include "support/RecordedBoxes.h"
#include "support/TestFolder.h"
#include "support/XlsxFile.h"

#include "controls/FileChooser.h"
#include "controls/LibXGrid.h"
#include "controls/MessageBoxes.h"
#include "exchange/CsvEncoding.h"
#include "store/DataSetFile.h"
#include "store/Query.h"
#include "store/Session.h"
#include "store/Table.h"
#include "util/Abort.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QTimer>
#include <QtTest>

using namespace marubo;
using marubo::test::RecordedBoxes;
using namespace marubo::controls;
using marubo::exchange::decodeCsvFile;
using marubo::exchange::encodeCsvFile;
using marubo::exchange::splitTextLines;
using marubo::test::TestFolder;

namespace {

// Recorded message boxes that also count the errors shown while the grid's
// progress window (which stays on top of every window) was up over them.
struct ProgressAwareBoxes : RecordedBoxes {
    // Set by Exchange once the grid exists; while it is null, no error counts as covered.
    const TLibXGrid* grid = nullptr;
    int covered = 0;
    // The progress window is checked at the moment the box is shown, so covered counts only
    // reports that appeared while that window was visible.
    void showError(QWidget* parent, const QString& text) override {
        if (grid && grid->progressWindow() && grid->progressWindow()->isVisible())
            ++covered;
        // The error is still recorded either way, so tests can compare the full list of texts.
        RecordedBoxes::showError(parent, text);
    }
};

// A table X (code key, name, amount, d, memo) with rows, shown in a grid whose
// column titles are the field names.
struct Exchange {
    TestFolder folder;
    // Initialised from folder, which is declared above it and so already exists; moving dir above
    // folder would call sub on an unbuilt member.
    QString dir = folder.sub(QStringLiteral("data"));
    store::Session session;
    // Built on session, which is declared first for the same reason.
    store::Table table{session};
    ProgressAwareBoxes boxes;
    std::unique_ptr<DataSetModel> model;
    // Declared last, so it is destroyed first, before the model and the boxes that it points to.
    TLibXGrid grid;

    // The default is three rows with every table field shown as a column, titled by its own name.
    explicit Exchange(int rows = 3, QList<GridColumn> columns = defaultColumns()) {
        // Creates table X in the data folder; code is the primary key, so a second row with the
        // same code is refused on insert.
        store::Query script(session, dir);
        script.setSql(QStringLiteral(
            "CREATE TABLE \"X\" (\"code\" INTEGER, \"name\" VARCHAR(40), \"amount\" MONEY, "
            "\"d\" DATE, \"memo\" VARCHAR(40), PRIMARY KEY (\"code\"))"));
        script.execSql();
        table.setDatabaseName(dir);
        table.setTableName(QStringLiteral("X"));
        table.open();
        // Row i gets code i, name 名前i, amount i * 1000.5 and day i % 28 + 1 of April 2017; memo
        // stays empty. For example, row 2 gets amount 2001 and the date 2017/04/03.
        for (int i = 1; i <= rows; ++i) {
            table.append();
            table.fieldByName(QStringLiteral("code")).setAsInteger(i);
            table.fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("名前%1").arg(i));
            table.fieldByName(QStringLiteral("amount")).setAsFloat(i * 1000.5);
            table.fieldByName(QStringLiteral("d")).setAsDate(QDate(2017, 4, i % 28 + 1));
            table.post();
        }
        // Back on the first record, so the grid and the tests start from record 0.
        table.first();
        // The model is built only after the rows are stored, over the same table the grid then
        // shows.
        model = std::make_unique<DataSetModel>(table, columns);
        grid.setDataSetModel(model.get());
        grid.setMessageBoxes(&boxes);
        boxes.grid = &grid;
        // Keeps every CSV file the grid writes or reads inside the test folder rather than at its
        // default path.
        grid.FCSVFileName = folder.path() + QStringLiteral("/out.csv");
        grid.resize(600, 300);
    }
    // Detaches the model first, so that the grid's destruction has no model left to reach.
    ~Exchange() { grid.setDataSetModel(nullptr); }

    // The titles match the field names, so an exported title line can be read back as field names.
    static QList<GridColumn> defaultColumns() {
        return {{QStringLiteral("code"), QStringLiteral("code"), 40},
                {QStringLiteral("name"), QStringLiteral("name"), 120},
                {QStringLiteral("amount"), QStringLiteral("amount"), 80},
                {QStringLiteral("d"), QStringLiteral("d"), 80},
                {QStringLiteral("memo"), QStringLiteral("memo"), 120}};
    }

    // A missing or unopenable file reads as an empty array.
    QByteArray fileBytes() const {
        QFile file(grid.FCSVFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file that does not decode gives an empty string, and so an empty list of lines.
    QStringList fileLines() const {
        return splitTextLines(decodeCsvFile(fileBytes()).value_or(QString()));
    }
    // A failed open ends this helper early through QVERIFY and fails the test.
    void writeFile(const QByteArray& bytes) {
        QFile file(grid.FCSVFileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Reads through a separate Table on the same folder, so it sees what was stored, whatever the
    // position of the grid's data set. Each row becomes code|name|amount|d|memo, so an empty field
    // leaves two bars side by side, as in "3|n|||".
    QStringList rows() {
        QStringList lines;
        store::Table reader(session, dir, QStringLiteral("X"));
        reader.open();
        for (; !reader.eof(); reader.next())
            lines << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(reader.fieldByName("code").asString(),
                              reader.fieldByName("name").asString(),
                              reader.fieldByName("amount").asString(),
                              reader.fieldByName("d").asString(),
                              reader.fieldByName("memo").asString());
        return lines;
    }
    // Closing and reopening after emptying leaves the table open and without rows, ready for an
    // import.
    void empty() {
        table.emptyTable();
        table.close();
        table.open();
    }
};

// Encodes lines the same way the grid writes its files, so the bytes can be compared with an
// export or fed to an import.
QByteArray utf16(const QStringList& lines) {
    return encodeCsvFile(lines);
}

// Acts on the progress window once `afterRows` rows went by (by default
// presses its cancel button), recording what the window and the form showed.
struct Canceller {
    using Action = std::function<void(TLibXGrid&)>;
    TLibXGrid& grid;
    // The row count at which to act; it must appear as the first number of the progress label.
    int afterRows;
    Action action;
    QStringList seen;
    QPoint centre;           // of the progress window
    // Read right after the action, so it shows whether the window was still up at that moment.
    bool shownAfter = false; // the window was still up after the action
    QTimer timer;
    Canceller(TLibXGrid& g, int rows, Action act = pressCancel)
        : grid(g), afterRows(rows), action(std::move(act)) {
        // With a zero interval the timer fires on every pass of the event loop, and during a
        // blocking export or import it can fire only while the grid processes events, so every
        // check happens in the middle of a run.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QDialog* window = grid.progressWindow();
            // Until the progress window and its cancel button exist, each tick does nothing.
            if (!window || !grid.progressCancelButton())
                return;
            // Only the first tick that finds the window records its title, whether the form is
            // enabled and the window's centre.
            if (seen.isEmpty()) {
                seen << window->windowTitle()
                     << (grid.window()->isEnabled() ? "form enabled" : "form disabled");
                centre = window->geometry().center();
            }
            // The label reads "done / total": its third space-separated part is the total. With
            // afterRows 20 and the label "20 / 40", the expected text is "20 / 40" and the action
            // runs.
            const auto* label = window->findChild<QLabel*>();
            if (label && label->text() == QStringLiteral("%1 / %2").arg(afterRows).arg(
                                              label->text().section(' ', 2))) {
                seen << label->text();
                // The action runs once; stopping the timer keeps later ticks from acting again.
                action(grid);
                shownAfter = window->isVisible();
                timer.stop();
            }
        });
        timer.start();
    }
    // The default action, the same as a user pressing the cancel button.
    static void pressCancel(TLibXGrid& grid) { grid.progressCancelButton()->click(); }
};

// The desktop's program for spreadsheet files, as a list of the files it
// opened; `opens` false stands for a desktop without such a program.
struct Viewer {
    QStringList opened;
    bool opens = true;
    explicit Viewer(TLibXGrid& grid) {
        // Records each path the grid asks to open and answers with opens; false stands for a
        // failed open.
        grid.setSheetOpener([this](const QString& path) {
            opened << path;
            return opens;
        });
    }
};

// Chooses a context-menu item of the grid, as a right click and a pick would.
void pickFromMenu(TLibXGrid& grid, const QString& text) {
    // The pick is scheduled before the event is sent, so it can run while the menu is up; the item
    // is found by its text.
    QTimer::singleShot(50, [text] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* action : menu->actions())
                if (action->text() == text)
                    action->trigger();
        // Any popup still open is closed, for example when no item had the given text, so that the
        // send can return.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    // A mouse-style context-menu request at (10, 10) of the grid, sent to its viewport as a right
    // click would be.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            grid.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(grid.viewport(), &event);
}

// A file chooser that answers with one file, and one spreadsheet file.
struct Chooser : FileChooser {
    QString file;
    QString sheetFile;
    QStringList sheetSuggestions;
    // Records the suggested name and answers with file; an empty file stands for a cancelled
    // question.
    QString saveFile(QWidget*, const QString&, const QString& suggested) override {
        saveSuggestions << suggested;
        return file;
    }
    QStringList openFolders; // where each file to read was looked for
    QStringList saveSuggestions;
    // Records the folder the grid proposed and answers with the same file that saveFile returns.
    QString openFile(QWidget*, const QString&, const QString& folder) override {
        openFolders << folder;
        return file;
    }
    // The spreadsheet question keeps its own answer and its own list of suggestions, apart from
    // the CSV ones.
    QString saveSheetFile(QWidget*, const QString&, const QString& suggested) override {
        sheetSuggestions << suggested;
        return sheetFile;
    }
};

} // namespace

class TestLibXGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialValues();
    void defaultFilePath();
    void exportFormat();
    void exportColumnsInTheGridsOrder();
    void emptyDataSet_data();
    void emptyDataSet();
    void notInBrowseState_data();
    void notInBrowseState();
    void fileThatCannotBeCreated();
    void outputsNeverReplaceData_data();
    void outputsNeverReplaceData();
    void cancelledExport();
    void roundTrip_data();
    void roundTrip();
    void importLines_data();
    void importLines();
    void fileEncodings_data();
    void fileEncodings();
    void emptyAndHeaderOnlyFiles_data();
    void emptyAndHeaderOnlyFiles();
    void unreadableFile();
    void cancelledImport();
    void escapeOrCloseCancels_data();
    void escapeOrCloseCancels();
    void refusedInserts_data();
    void refusedInserts();
    void displayFormats();
    void titlesReadBack();
    void manyRefusedLines();
    void contextMenu();
    void excelOutputAsksWhereToSave();
    void spreadsheetCopy_data();
    void spreadsheetCopy();
    void noViewerSaysWhereTheFileIs();
    void failedExportGivesNoSheet();
};

void TestLibXGrid::initialValues() {
    TLibXGrid grid;
    QVERIFY(grid.FileString.isEmpty());
    QVERIFY(!grid.CancelFlg);
    QVERIFY(grid.FColumnName);
    QVERIFY(grid.FShowErrDlg);
    QVERIFY(grid.FAutoFit);
    QVERIFY(grid.FSheetName.isEmpty());
    QCOMPARE(grid.FCellBorderWeight, 2);
    QCOMPARE(grid.FCellBorderColor, 0u);
    QCOMPARE(grid.FCellColor, 536870911u);
    QCOMPARE(grid.FCellTitleColor, 536870911u);
    QCOMPARE(grid.FPageOrientation, TLibXGrid::xlPortrait);
    QCOMPARE(grid.FCSVRecmax, 0);
    QCOMPARE(grid.FCSVCommaText, QStringLiteral("\t"));
    // With no name given, the default CSV path is the same path that CsvFilePath computes from an
    // empty name.
    QCOMPARE(grid.FCSVFileName, TLibXGrid::CsvFilePath(QString()));
    // The progress window's cancel handler can be called with no run going on; it only sets the
    // flag.
    grid.ProButtonClick();
    QVERIFY(grid.CancelFlg);
}

// The exchange file lies in the current directory (the start-up directory),
// never beside the program, whose folder an installed program may not write.
void TestLibXGrid::defaultFilePath() {
    TestFolder scratch;
    const QString before = QDir::currentPath();
    // Restores the working directory even when a failed check returns from the test early.
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    const QString folder =
        QDir::toNativeSeparators(scratch.sub(QStringLiteral("start"))) + QDir::separator();
    QVERIFY(QDir::setCurrent(folder));
    // A name that is not empty is returned unchanged; only an empty one gets the default name in
    // the working directory.
    QCOMPARE(TLibXGrid::CsvFilePath(QStringLiteral("/x/y.csv")), QStringLiteral("/x/y.csv"));
    QCOMPARE(TLibXGrid::CsvFilePath(QString()), folder + QStringLiteral("TMP$$$.CSV"));
    // Once a CSV folder exists in the working directory, the default file goes into it.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("CSV")));
    QCOMPARE(TLibXGrid::CsvFilePath(QString()),
             folder + QStringLiteral("CSV") + QDir::separator() + "TMP$$$.CSV");
    QVERIFY(!TLibXGrid::CsvFilePath(QString()).startsWith(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
}

void TestLibXGrid::exportFormat() {
    QList<GridColumn> columns = Exchange::defaultColumns();
    // The hidden code column still takes a place in the line, so every line starts with the
    // separator.
    columns[0].visible = false; // the first column hidden: every line starts with the separator
    // A column with no such field: its title is written trimmed of the spaces and the tab, and its
    // value is empty, so each data line ends with a separator.
    columns << GridColumn{QStringLiteral("nosuch"), QStringLiteral(" 無し\t"), 30};
    Exchange x(2, columns);
    x.table.first();
    x.table.edit();
    // A quote and a tab inside the value: the quote comes out doubled and the tab stays inside the
    // quotes.
    x.table.fieldByName("memo").setAsString(QStringLiteral("5\" disk\t"));
    x.table.post();
    // Three lines: the title line and the two records.
    QCOMPARE(x.grid.CopyCsvFile(), 3);
    const QByteArray bytes = x.fileBytes();
    // The file opens with a byte order mark and ends with a carriage return and a line feed, each
    // two bytes wide.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QVERIFY(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    QCOMPARE(x.fileLines(),
             (QStringList{"\t\"name\"\t\"amount\"\t\"d\"\t\"memo\"\t\"無し\"",
                          "\t\"名前1\"\t\"1000.5\"\t\"2017/04/02\"\t\"5\"\" disk\t\"\t",
                          "\t\"名前2\"\t\"2001\"\t\"2017/04/03\"\t\"\"\t"}));
    QVERIFY(x.boxes.errors.isEmpty());
    // After the export the data set is back on the record it started from.
    QCOMPARE(x.table.recNo(), qsizetype(0)); // back on the first record
}

void TestLibXGrid::exportColumnsInTheGridsOrder() {
    Exchange x(1);
    x.grid.setColumnDrag(true);
    // Moving the section changes only the visual order; the export follows the visual order, so
    // memo comes first.
    x.grid.horizontalHeader()->moveSection(4, 0); // memo first
    x.grid.FCSVCommaText = QStringLiteral(",");
    // Two lines: the titles and the single record, here with commas between the values.
    QCOMPARE(x.grid.CopyCsvFile(), 2);
    QCOMPARE(x.fileLines().first(), QStringLiteral("\"memo\",\"code\",\"name\",\"amount\",\"d\""));
}

void TestLibXGrid::emptyDataSet_data() {
    QTest::addColumn<bool>("titles");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("bytes");
    // With titles, an empty data set still gives the title line, and the result counts that one
    // line.
    QTest::newRow("with titles") << true << 1
                                 << utf16({"\"code\"\t\"name\"\t\"amount\"\t\"d\"\t\"memo\""});
    // Without titles, nothing follows the byte order mark and the result is zero.
    QTest::newRow("without titles") << false << 0 << QByteArray("\xFF\xFE", 2);
}

void TestLibXGrid::emptyDataSet() {
    QFETCH(bool, titles);
    QFETCH(int, result);
    QFETCH(QByteArray, bytes);
    Exchange x(0);
    x.grid.FColumnName = titles;
    QCOMPARE(x.grid.CopyCsvFile(), result);
    QCOMPARE(x.fileBytes(), bytes);
}

void TestLibXGrid::notInBrowseState_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<bool>("showErrors");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("export") << true << true << QStringList{"出力するデータがありません。"};
    QTest::newRow("import") << false << true << QStringList{"書込可能なデータがありません。"};
    QTest::newRow("export, reports off") << true << false << QStringList{};
}

void TestLibXGrid::notInBrowseState() {
    QFETCH(bool, exporting);
    QFETCH(bool, showErrors);
    QFETCH(QStringList, reports);
    Exchange x;
    // A readable file is in place, so a refused import comes from the table's state and not from
    // the file.
    x.writeFile(utf16({"code", "9"}));
    x.grid.FShowErrDlg = showErrors;
    // In edit state, export and import both refuse at once: no progress window is opened and the
    // form stays enabled.
    x.table.edit();
    QCOMPARE(exporting ? x.grid.CopyCsvFile() : x.grid.LoadCsvFile(), 0);
    QCOMPARE(x.boxes.errors, reports);
    QVERIFY(!x.grid.progressWindow());
    QVERIFY(x.grid.window()->isEnabled());
}

void TestLibXGrid::fileThatCannotBeCreated() {
    Exchange x;
    // The folder does not exist and is not created, so the file cannot be made.
    x.grid.FCSVFileName = x.folder.path() + QStringLiteral("/missing/out.csv");
    QCOMPARE(x.grid.CopyCsvFile(), 0);
    QCOMPARE(x.boxes.errors, QStringList{"ＣＳＶファイルが作成できません。"});
}

void TestLibXGrid::outputsNeverReplaceData_data() {
    QTest::addColumn<bool>("sheet"); // Excel出力, else CSV出力
    QTest::addColumn<QString>("target");
    QTest::newRow("CSV onto the data set's file") << false << "data";
    QTest::newRow("CSV onto a link") << false << "link";
    QTest::newRow("Excel onto the data set's file") << true << "data";
    QTest::newRow("Excel onto a link") << true << "link";
}

// The grids' outputs (the run's report among them) refuse a data file or a
// link, name it, and leave it as it was.
void TestLibXGrid::outputsNeverReplaceData() {
    QFETCH(bool, sheet);
    QFETCH(QString, target);
    Exchange x(2);
    Chooser chooser;
    x.grid.setFileChooser(&chooser);
    Viewer viewer(x.grid);
    // Fills the grid's CSV file, which is also the target of the link made below.
    x.writeFile("earlier");
    QString path = marubo::store::tablesFilePath(x.dir);
    if (target == u"link") {
        path = x.folder.path() + QStringLiteral("/link.out");
        // The link points at the grid's CSV file, so writing through it would replace "earlier".
        QVERIFY(QFile::link(x.grid.FCSVFileName, path));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    if (sheet) {
        chooser.sheetFile = path;
        QVERIFY(!x.grid.CopyExcel());
    } else {
        x.grid.FCSVFileName = path;
        QCOMPARE(x.grid.CopyCsvFile(), 0);
    }
    QCOMPARE(x.boxes.errors.size(), 1);
    // The single report belongs to the output that was asked for, and it names the refused path
    // within its brackets.
    QVERIFY2(x.boxes.errors.first().startsWith(sheet ? QStringLiteral("Ｅｘｃｅｌ出力中に")
                                                     : QStringLiteral("ＣＳＶファイルが作成")),
             qPrintable(x.boxes.errors.first()));
    QVERIFY2(x.boxes.errors.first().contains(QStringLiteral("「%1」").arg(path)),
             qPrintable(x.boxes.errors.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The link is still a link; it was not replaced by a plain file.
    QCOMPARE(QFileInfo(path).isSymLink(), target == u"link");
    // A refused spreadsheet output never reaches the viewer.
    QVERIFY(viewer.opened.isEmpty());
}

void TestLibXGrid::cancelledExport() {
    Exchange x(40);
    // An earlier file at the same path is overwritten; only what the cancelled run wrote is left.
    x.writeFile(utf16({"an earlier file"}));
    Canceller cancel(x.grid, 20);
    const int result = x.grid.CopyCsvFile();
    QCOMPARE(cancel.seen.mid(0, 2), (QStringList{"データ出力中", "form disabled"}));
    // Centred on the screen (the window's frame may shift it by its width).
    const QPoint offCentre = cancel.centre - QGuiApplication::primaryScreen()->geometry().center();
    // Within 8 pixels of the screen's centre, which allows for the window frame.
    QVERIFY2(offCentre.manhattanLength() <= 8, qPrintable(QString::number(offCentre.x())));
    QVERIFY(result < 0);
    // What was written is kept, and its count says how much.
    QCOMPARE(x.fileLines().size(), -result);
    // Cancelled at row 20; the range allows a line or two written before the cancel takes effect.
    QVERIFY(-result >= 20 && -result <= 22);
    QVERIFY(x.grid.window()->isEnabled());
    QVERIFY(!x.grid.progressWindow());
}

void TestLibXGrid::roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("memo");
    QTest::newRow("plain") << "本部"
                           << "";
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"\"";
    QTest::newRow("commas") << "a, b"
                            << ",";
    QTest::newRow("spaces") << " 前後 "
                            << "中 の 空白";
    QTest::newRow("tab inside") << "a\tb"
                                << "x";
    // Breaks of both kinds inside a value must come back unchanged.
    QTest::newRow("line breaks inside") << "a\r\nb"
                                        << "1\n2";
    QTest::newRow("marker text") << "x"
                                 << "!#$%&()=~|";
}

void TestLibXGrid::roundTrip() {
    QFETCH(QString, name);
    QFETCH(QString, memo);
    Exchange x(2);
    x.table.first();
    x.table.edit();
    x.table.fieldByName("name").setAsString(name);
    x.table.fieldByName("memo").setAsString(memo);
    x.table.post();
    const QStringList before = x.rows();
    // Three lines out, then two records back in; the title line is not counted on import.
    QCOMPARE(x.grid.CopyCsvFile(), 3);
    x.empty();
    QCOMPARE(x.grid.LoadCsvFile(), 2);
    // Every value comes back as it was.
    QCOMPARE(x.rows(), before);
    QVERIFY(x.boxes.errors.isEmpty());
}

void TestLibXGrid::importLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("showErrors");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("reports");
    // Tab-separated titles that name only three of the five fields; the others stay empty.
    const QString header = QStringLiteral("\"code\"\t\"name\"\t\"memo\"");
    QTest::newRow("quoted commas in a tab file")
        << QStringList{header, "\"1\"\t\"a,b\"\t\"c\""} << true << 1 << QStringList{"1|a,b|||c"}
        << QStringList{};
    // The expected result has the bare comma split the value as well: 1, a, b and c fill code,
    // name and memo, and c is dropped as an extra value.
    QTest::newRow("bare comma in a tab file")
        << QStringList{header, "1\ta,b\tc"} << true << 1 << QStringList{"1|a|||b"} << QStringList{};
    // A blank after a closing quote rejects the whole file, valid lines included.
    QTest::newRow("blank after closing quote: nothing read")
        << QStringList{"code,name,memo", "\"2\" ,x,y"} << true << 0 << QStringList{}
        << QStringList{"ＣＳＶ（2行目）の引用符「\"」で囲んだ値の後に、区切りでない文字があります。"
                       "ファイルは読み込みませんでした。"};
    QTest::newRow("extra values ignored") << QStringList{"code,name", "3,n,extra,more"} << true << 1
                                          << QStringList{"3|n|||"} << QStringList{};
    // The column with an empty title is skipped with its values, so "skip" is not stored.
    QTest::newRow("empty header name ignored") << QStringList{",code,name", "skip,4,n"} << true << 1
                                               << QStringList{"4|n|||"} << QStringList{};
    // This report appears even with error boxes turned off.
    QTest::newRow("unknown header name always reported")
        << QStringList{"code,nosuch,name", "5,zz,n"} << false << 1 << QStringList{"5|n|||"}
        << QStringList{"ＣＳＶ項目（nosuch）がデータ項目にありません。"};
    // Lines are numbered as an editor shows the file: the title line is line 1.
    QTest::newRow("refused line reported, next line read")
        << QStringList{"code,name", "6,a", "6,b", "7,c"} << true << 2
        << QStringList{"6|a|||", "7|c|||"} << QStringList{"ＣＳＶ（3行目）を読み込みできません。"};
    // "abc" is not a number and its line is not stored; the quoted "1,000" in the next line is
    // read as 1000.
    QTest::newRow("refused value reported, line not stored")
        << QStringList{"code,name,amount", "8,a,abc", "9,b,\"1,000\""} << true << 1
        << QStringList{"9|b|1000||"}
        << QStringList{"ＣＳＶ（2行目）を読み込みできません。項目「amount」の値「abc」は"
                       "数値として入れられません。"};
    QTest::newRow("unbalanced quote: nothing read")
        << QStringList{"code,name", "1,a", "2,\"b", "3,c"} << true << 0 << QStringList{}
        << QStringList{"ＣＳＶ（3行目）の引用符「\"」が閉じていません。"
                       "ファイルは読み込みませんでした。"};
    QTest::newRow("stray quote: nothing read")
        << QStringList{"code,name", "1,a", "2,\"b\"c\"", "3,c"} << true << 0 << QStringList{}
        << QStringList{"ＣＳＶ（3行目）の引用符「\"」の対応が取れていません。"
                       "ファイルは読み込みませんでした。"};
    QTest::newRow("dates and amounts")
        << QStringList{"code,amount,d", "9,1234.5,2018/03/31"} << true << 1
        << QStringList{"9||1234.5|2018/03/31|"} << QStringList{};
}

void TestLibXGrid::importLines() {
    QFETCH(QStringList, lines);
    QFETCH(bool, showErrors);
    QFETCH(int, result);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, reports);
    Exchange x(0);
    x.grid.FShowErrDlg = showErrors;
    x.writeFile(utf16(lines));
    QCOMPARE(x.grid.LoadCsvFile(), result);
    QCOMPARE(x.rows(), rows);
    QCOMPARE(x.boxes.errors, reports);
    // No report of this import was shown while the progress window was up.
    QCOMPARE(x.boxes.covered, 0);
    // The table is still open after any failure, so the grid can go on showing it.
    QVERIFY(x.table.isActive());
    QVERIFY(x.grid.window()->isEnabled());
}

void TestLibXGrid::fileEncodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("windows-31j without mark")
        << QByteArray("code,name\r\n1,\x95\x94\x96\xE5\x81\x60\r\n");
    QTest::newRow("utf-8 without mark") << QStringLiteral("code,name\n1,部門～\n").toUtf8();
    // With a mark and a lone carriage return as the only line break.
    QTest::newRow("utf-8 with mark")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("code,name\r1,部門～").toUtf8();
    // Little-endian UTF-16 with no mark, and tabs as separators.
    QStringEncoder little(QStringEncoder::Utf16LE);
    QTest::newRow("utf-16le without mark")
        << QByteArray(little.encode(QStringLiteral("code\tname\r\n1\t部門～\r\n")));
}

void TestLibXGrid::fileEncodings() {
    QFETCH(QByteArray, bytes);
    Exchange x(0);
    x.writeFile(bytes);
    QCOMPARE(x.grid.LoadCsvFile(), 1);
    QCOMPARE(x.rows(), QStringList{"1|部門～|||"});
}

void TestLibXGrid::emptyAndHeaderOnlyFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("reports");
    // An empty file and a file with only the mark both count as a read error.
    QTest::newRow("empty file") << QByteArray()
                                << QStringList{"ＣＳＶ読込中にエラーが発生しました。"};
    QTest::newRow("mark only") << QByteArray("\xFF\xFE")
                               << QStringList{"ＣＳＶ読込中にエラーが発生しました。"};
    // A title line with no data stores nothing and reports nothing.
    QTest::newRow("header only") << utf16({"code,name"}) << QStringList{};
}

void TestLibXGrid::emptyAndHeaderOnlyFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, reports);
    Exchange x(1);
    x.writeFile(bytes);
    QCOMPARE(x.grid.LoadCsvFile(), 0);
    QCOMPARE(x.boxes.errors, reports);
    // The single fixture row is still there, so a failed import deleted nothing.
    QCOMPARE(x.rows().size(), 1);
    QVERIFY(x.table.isActive());
}

void TestLibXGrid::unreadableFile() {
    Exchange x;
    x.grid.FCSVFileName = x.folder.path() + QStringLiteral("/none.csv");
    // A missing file and an undecodable file each give the same single report.
    QCOMPARE(x.grid.LoadCsvFile(), 0);
    x.grid.FCSVFileName = x.folder.path() + QStringLiteral("/bad.csv");
    x.writeFile(QByteArray("\x81\x20\xFF\xFF\xFE", 5));
    QCOMPARE(x.grid.LoadCsvFile(), 0);
    QCOMPARE(x.boxes.errors, (QStringList{"ＣＳＶファイルが読み込みできません。",
                                          "ＣＳＶファイルが読み込みできません。"}));
}

void TestLibXGrid::cancelledImport() {
    Exchange x(0);
    QStringList lines{"code,name"};
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("%1,n%1").arg(i);
    x.writeFile(utf16(lines));
    Canceller cancel(x.grid, 10);
    const int result = x.grid.LoadCsvFile();
    QCOMPARE(cancel.seen.first(), QStringLiteral("データ読込中"));
    // The negative result counts the records stored before the cancel.
    QVERIFY(result < 0);
    // The records stored before the cancel stay; the count says how many.
    QCOMPARE(x.rows().size(), -result);
    // Cancelled at row 10; the range allows for one row more or less.
    QVERIFY(-result >= 9 && -result <= 11);
}

void TestLibXGrid::escapeOrCloseCancels_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<bool>("escape");
    QTest::newRow("export, Esc") << true << true;
    QTest::newRow("export, window manager's close") << true << false;
    QTest::newRow("import, Esc") << false << true;
    QTest::newRow("import, window manager's close") << false << false;
}

void TestLibXGrid::escapeOrCloseCancels() {
    QFETCH(bool, exporting);
    QFETCH(bool, escape);
    Exchange x(exporting ? 40 : 0);
    QStringList lines{"code,name"};
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("%1,n%1").arg(i);
    if (!exporting)
        x.writeFile(utf16(lines));
    // Esc, or the window being closed, acts as the cancel button does.
    Canceller cancel(x.grid, 10, [escape](TLibXGrid& grid) {
        if (escape)
            QTest::keyClick(grid.progressWindow(), Qt::Key_Escape);
        else
            grid.progressWindow()->close();
    });
    const int result = exporting ? x.grid.CopyCsvFile() : x.grid.LoadCsvFile();
    // As the cancel button: the window stays up until the operation stops.
    QVERIFY(cancel.shownAfter);
    QVERIFY(result < 0);
    QVERIFY(x.grid.window()->isEnabled());
    QVERIFY(!x.grid.progressWindow());
}

void TestLibXGrid::refusedInserts_data() {
    QTest::addColumn<int>("allowed");    // rows the data set takes before it refuses inserts
    QTest::addColumn<QString>("reason"); // what the refusal says; empty for a silent one
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("every insert refused")
        << 0 << QString() << 0
        << QStringList{"ＣＳＶ（2行目）を読み込みできません。\n"
                       "ＣＳＶの 2行目から後の 50 行は読み込みませんでした。"};
    QTest::newRow("refused after two rows")
        << 2 << QString() << 2
        << QStringList{"ＣＳＶ（4行目）を読み込みできません。\n"
                       "ＣＳＶの 4行目から後の 48 行は読み込みませんでした。"};
    QTest::newRow("a limit that says why")
        << 20 << "一覧に登録できるのは 20 行までです。" << 20
        << QStringList{"一覧に登録できるのは 20 行までです。\n"
                       "ＣＳＶの 22行目から後の 30 行は読み込みませんでした。"};
}

// A data set that takes no more rows ends the reading, and the report says
// why and how many lines of the file were not read.
void TestLibXGrid::refusedInserts() {
    QFETCH(int, allowed);
    QFETCH(QString, reason);
    QFETCH(int, result);
    QFETCH(QStringList, reports);
    Exchange x(0);
    // Refuses each insert once the table already holds allowed rows; an empty reason throws a
    // plain Abort, otherwise the reason is carried.
    x.table.setBeforeInsert([allowed, reason](store::DataSet& data) {
        if (data.recordCount() < allowed)
            return;
        if (reason.isEmpty())
            throw Abort();
        throw ReasonedAbort(reason);
    });
    QStringList lines{"code,name"};
    for (int i = 1; i <= 50; ++i)
        lines << QStringLiteral("%1,n%1").arg(i);
    x.writeFile(utf16(lines));
    // One report for the line refused, and the reading ends there.
    QCOMPARE(x.grid.LoadCsvFile(), result);
    QCOMPARE(x.boxes.errors, reports);
    QCOMPARE(x.boxes.covered, 0);
    QCOMPARE(x.rows().size(), result);
    QVERIFY(x.table.isActive());
    QVERIFY(x.grid.window()->isEnabled());
    QVERIFY(!x.grid.progressWindow());
}

void TestLibXGrid::displayFormats() {
    Exchange x(1);
    // With "#,##0", 1000.5 is written as 1,001.
    x.grid.UsingSet(x.table.fieldByName("amount"), QStringLiteral("#,##0"));
    x.grid.UsingSet(x.table.fieldByName("d"), QStringLiteral("yyyy年m月d日"));
    // The format is ignored for a text field, so the name is written as it is.
    x.grid.UsingSet(x.table.fieldByName("name"),
                    QStringLiteral("#,##0")); // not numeric: left alone
    x.grid.FColumnName = false;
    QCOMPARE(x.grid.CopyCsvFile(), 1);
    QCOMPARE(x.fileLines(), QStringList{"\"1\"\t\"名前1\"\t\"1,001\"\t\"2017年4月2日\"\t\"\""});
}

void TestLibXGrid::contextMenu() {
    Chooser chooser;
    Exchange x(2);
    const QString own = x.grid.FCSVFileName;
    chooser.file = x.folder.path() + QStringLiteral("/menu.csv");
    x.grid.setFileChooser(&chooser);
    x.grid.setCsvMenu(true, true);
    x.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&x.grid));
    pickFromMenu(x.grid, QStringLiteral("CSV出力…"));
    // The file chosen from the menu is written, while FCSVFileName keeps its own path.
    QCOMPARE(x.grid.FCSVFileName, own);
    x.grid.FCSVFileName = chooser.file;
    QCOMPARE(x.fileLines().size(), 3);
    x.grid.FCSVFileName = own;
    x.empty();
    pickFromMenu(x.grid, QStringLiteral("CSV読込…"));
    // Reading from the menu takes the chooser's file, which holds both rows, not the grid's own
    // file.
    QCOMPARE(x.rows().size(), 2);
    QCOMPARE(x.grid.FCSVFileName, own);
    // Proposed in the output folder, named after the grid and the day; never
    // beside the program.
    const QString folder = QDir::toNativeSeparators(x.folder.sub(QStringLiteral("documents")));
    x.grid.setOutputFolder(folder);
    x.grid.setOutputName(QStringLiteral("部門一覧"));
    pickFromMenu(x.grid, QStringLiteral("CSV出力…"));
    pickFromMenu(x.grid, QStringLiteral("CSV読込…"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // With no output folder set, the suggestion is the table name and the day in the working
    // directory; once a folder and a name are set, it is that name and the day in that folder.
    QCOMPARE(chooser.saveSuggestions,
             (QStringList{QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/X_") +
                                                   today + QStringLiteral(".csv")),
                          folder + QDir::separator() + QStringLiteral("部門一覧_") + today +
                              QStringLiteral(".csv")}));
    // The open question starts in the same folder as the matching save suggestion.
    QCOMPARE(chooser.openFolders, (QStringList{QDir::currentPath(), folder}));
}

void TestLibXGrid::titlesReadBack() {
    // The department list's columns are titled otherwise than its fields: its
    // own export reads back, each title matched to its column's field.
    QList<GridColumn> columns = {{QStringLiteral("code"), QStringLiteral("コード"), 40},
                                 {QStringLiteral("name"), QStringLiteral("部門名"), 120},
                                 {QStringLiteral("memo"), QStringLiteral("データパス名"), 120}};
    Exchange x(3, columns);
    const QStringList before = x.rows();
    // Three records and the title line.
    QCOMPARE(x.grid.CopyCsvFile(), 4);
    QCOMPARE(x.fileLines().first(), QStringLiteral("\"コード\"\t\"部門名\"\t\"データパス名\""));
    x.empty();
    QCOMPARE(x.grid.LoadCsvFile(), 3);
    QStringList expected = before;
    for (QString& row : expected) // amount and d are not in the grid
        row = row.section(u'|', 0, 1) + QStringLiteral("|||") + row.section(u'|', 4);
    QCOMPARE(x.rows(), expected);
    QVERIFY(x.boxes.errors.isEmpty());
}

void TestLibXGrid::manyRefusedLines() {
    // The first lines refused are shown one by one, the rest in one report.
    Exchange x(0);
    QStringList lines{"code,amount"};
    for (int i = 1; i <= 25; ++i)
        lines << QStringLiteral("%1,x").arg(i);
    lines << QStringLiteral("26,1");
    x.writeFile(utf16(lines));
    QCOMPARE(x.grid.LoadCsvFile(), 1);
    // Twenty-five lines are refused: ten are reported one by one and the other 25 - 10 = 15 in one
    // summary, eleven reports in all.
    QCOMPARE(x.boxes.errors.size(), 11);
    QVERIFY(
        x.boxes.errors.first().startsWith(QStringLiteral("ＣＳＶ（2行目）を読み込みできません。")));
    QCOMPARE(x.boxes.covered, 0); // shown while the import goes on, never under its progress
    QCOMPARE(x.boxes.errors.last(), QStringLiteral("ほかに15行を読み込みできませんでした。"));
    QCOMPARE(x.rows(), QStringList{"26||1||"});
}

void TestLibXGrid::excelOutputAsksWhereToSave() {
    Chooser chooser;
    Exchange x(2);
    Viewer viewer(x.grid);
    const QString documents = x.folder.sub(QStringLiteral("documents"));
    x.grid.setOutputFolder(documents);
    x.grid.setFileChooser(&chooser);
    x.grid.setCsvMenu(true, true);
    const QByteArray earlier = utf16({"\"the grid's own file\""});
    x.writeFile(earlier);
    chooser.sheetFile = documents + QStringLiteral("/chosen.xlsx");
    x.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&x.grid));
    pickFromMenu(x.grid, QStringLiteral("Excel出力…"));
    // A name from the table and the day, in the documents folder.
    QCOMPARE(chooser.sheetSuggestions,
             QStringList{documents + QStringLiteral("/X_") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral(".xlsx")});
    // After the save, the chosen file is passed to the viewer once.
    QCOMPARE(viewer.opened, QStringList{chooser.sheetFile});
    QVERIFY(marubo::test::XlsxFile(chooser.sheetFile).ok());
    // Nothing was written beside the program or into the grid's CSV file.
    QCOMPARE(x.fileBytes(), earlier);
    QVERIFY(
        !QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/TMP$$$.xlsx")));
    QVERIFY(x.boxes.errors.isEmpty());
    QVERIFY(x.boxes.messages.isEmpty());

    // Cancelling the question writes nothing and says nothing.
    chooser.sheetFile.clear();
    // An empty answer cancels: no file is written, nothing is opened and nothing is reported.
    QVERIFY(!x.grid.CopyExcel());
    QCOMPARE(viewer.opened.size(), 1);
    // Only the chosen file is in the folder; no hidden or leftover file was written beside it.
    QCOMPARE(QDir(documents).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("chosen.xlsx")});
    QVERIFY(x.boxes.errors.isEmpty());
}

void TestLibXGrid::spreadsheetCopy_data() {
    QTest::addColumn<bool>("titles");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("titles, portrait")
        << true << false
        << QStringList{"A1=s:code", "B1=s:name",  "C1=s:amount", "D1=s:d",
                       "A2=n:1",    "B2=s:名前1", "C2=n:1000.5", "D2=s:2017/04/02",
                       "A3=n:2",    "B3=s:名前2", "C3=n:2001",   "D3=s:2017/04/03"};
    QTest::newRow("no titles, landscape")
        << false << true << QStringList{"A1=n:1", "B1=s:名前1", "C1=n:1000.5", "D1=s:2017/04/02",
                                        "A2=n:2", "B2=s:名前2", "C2=n:2001",   "D2=s:2017/04/03"};
}

void TestLibXGrid::spreadsheetCopy() {
    QFETCH(bool, titles);
    QFETCH(bool, landscape);
    QFETCH(QStringList, cells);
    QList<GridColumn> columns = Exchange::defaultColumns();
    // The memo column is hidden: no values are written for it, yet column E still gets its border.
    columns[4].visible = false; // within the formatted range, not written
    Exchange x(2, columns);
    Chooser chooser;
    chooser.sheetFile = x.folder.path() + QStringLiteral("/out.xlsx");
    x.grid.setFileChooser(&chooser);
    Viewer viewer(x.grid);
    x.grid.FSheetName = QStringLiteral("部門");
    x.grid.FColumnName = titles;
    x.grid.FPageOrientation = landscape ? TLibXGrid::xlLandscape : TLibXGrid::xlPortrait;
    // The colour's low byte is red; the file shows it with full alpha as FFFF0000.
    x.grid.FCellTitleColor = 0x0000FF; // red, red in the low byte
    x.grid.FCellFont = QFont(QStringLiteral("Noto Sans CJK JP"));
    // 16 pixels are expected to come out as a 12-point font in the file.
    x.grid.FCellFont.setPixelSize(16); // 12 points
    QVERIFY(x.grid.CopyExcel());
    // FCSVRecmax holds the lines written: the two records, plus the title line when titles are on.
    QCOMPARE(x.grid.FCSVRecmax, titles ? 3 : 2);
    QCOMPARE(viewer.opened, QStringList{chooser.sheetFile});
    const marubo::test::XlsxFile file(chooser.sheetFile);
    QVERIFY(file.ok());
    QCOMPARE(file.cells(), cells);
    QCOMPARE(file.sheetName(), QStringLiteral("部門"));
    QCOMPARE(file.orientation(), landscape ? QStringLiteral("landscape") : QString());
    QCOMPARE(file.side(QStringLiteral("E2"), QStringLiteral("top")),
             QStringLiteral("thin FF000000"));
    QCOMPARE(file.fillColour(QStringLiteral("E1")),
             titles ? QStringLiteral("FFFF0000") : QString());
    QCOMPARE(file.font(QStringLiteral("B2"))
                 .firstChildElement(QStringLiteral("sz"))
                 .attribute(QStringLiteral("val")),
             QStringLiteral("12"));
    QVERIFY(x.boxes.errors.isEmpty());
    // Column 27 is the first one past Z.
    QCOMPARE(TLibXGrid::ColumnLetters(27), QStringLiteral("AA"));
    QCOMPARE(TLibXGrid::RangeText(1, 1, 10, 2), QStringLiteral("A1:C11"));

    // Nothing to export: nothing written, nothing shown.
    QFile::remove(chooser.sheetFile);
    // In edit state the spreadsheet output refuses as the CSV export does, writing and opening
    // nothing.
    x.table.edit();
    x.grid.FShowErrDlg = false;
    QVERIFY(!x.grid.CopyExcel());
    QCOMPARE(viewer.opened.size(), 1);
    QVERIFY(!QFile::exists(chooser.sheetFile));
}

void TestLibXGrid::noViewerSaysWhereTheFileIs() {
    Exchange x(1);
    Chooser chooser;
    chooser.sheetFile = x.folder.path() + QStringLiteral("/out.xlsx");
    x.grid.setFileChooser(&chooser);
    Viewer viewer(x.grid);
    // A failed open is reported as a message, not an error, and it gives the native path.
    viewer.opens = false; // a desktop without a program for .xlsx files
    QVERIFY(x.grid.CopyExcel());
    QCOMPARE(x.boxes.messages,
             QStringList{QStringLiteral("Ｅｘｃｅｌファイルを開くプログラムが見つかりません。\n"
                                        "ファイルは次の場所に保存しました。\n\n") +
                         QDir::toNativeSeparators(chooser.sheetFile)});
    QVERIFY(x.boxes.errors.isEmpty());
    QVERIFY(marubo::test::XlsxFile(chooser.sheetFile).ok()); // the file stays for the user
}

void TestLibXGrid::failedExportGivesNoSheet() {
    Exchange x(3);
    Chooser chooser;
    chooser.sheetFile = x.folder.path() + QStringLiteral("/out.xlsx");
    x.grid.setFileChooser(&chooser);
    Viewer viewer(x.grid);
    const QByteArray earlier("an earlier sheet");
    {
        QFile file(chooser.sheetFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    // The second record's amount is no number, so its formatted text fails.
    store::Query update(x.session, x.dir);
    // SQL stores text in the numeric field, so formatting the second record fails.
    update.setSql(QStringLiteral("UPDATE X SET amount = 'abc' WHERE code = 2"));
    update.execSql();
    x.table.close();
    x.table.open();
    x.grid.UsingSet(x.table.fieldByName("amount"), QStringLiteral("#,##0"));
    QVERIFY(!x.grid.CopyExcel());
    // The title line and record 1 were written before the failure.
    QCOMPARE(x.grid.FCSVRecmax, 2); // the title line and the first record
    QCOMPARE(x.boxes.errors, QStringList{"Ｅｘｃｅｌ出力中にエラーが発生しました。"});
    QVERIFY(viewer.opened.isEmpty());
    QFile file(chooser.sheetFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The earlier sheet at the chosen path is unchanged after the failure.
    QCOMPARE(file.readAll(), earlier);
    // No file ending in .part is left in the test folder.
    QCOMPARE(
        QDir(x.folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
        QStringList{});
    QVERIFY(x.grid.window()->isEnabled());
    QVERIFY(!x.grid.progressWindow());
}

QTEST_MAIN(TestLibXGrid)
#include "tst_libxgrid.moc"
