/*
 * GUI tests of the TMain main window. A Start fixture makes a scratch "start" folder the current
 * directory, can write a remembered A-level path into HeadM, then builds a TDM and a TMain with
 * recorded message boxes and a scripted folder dialog, shows the window and waits for its start-up
 * work. Cases work the window through the edit box, the buttons, the grid and the keyboard helpers
 * press and type. They then check Edit1's text, the path HeadM remembers, the grid's model, BUMON
 * as stored on disk through a separate session, and the recorded boxes. A path can be validated
 * four ways (at start-up, on Enter, on leaving the box, and after browsing), and
 * validationMessages runs every refusal kind through each way.
 */
#include "AppFixtures.h"
#include "controls/KeyInput.h"
#include "support/RecordedBoxes.h"
#include "support/TestFolder.h"

#include "app/MainWindow.h"
#include "app/RememberedPath.h"
#include "controls/LibXGrid.h"
#include "sample/SampleDataSets.h"
#include "store/DataModule.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

using namespace marubo;
using marubo::test::kNotADataFolder;
using marubo::test::kOldVersion;
using marubo::test::noSuchFolder;
using marubo::test::press;
using marubo::test::RecordedBoxes;
using marubo::test::TestFolder;
using marubo::test::type;

namespace {

// Answers the folder dialog with the given folders, then cancels.
struct ChosenFolders : FolderBrowser {
    // Consumed from the front, one per dialog; once empty, each further dialog returns an empty
    // string, which the window treats as a cancel.
    QStringList answers;
    // Counts the dialogs opened, so a test can tell a single click from repeated prompts.
    int asked = 0;
    QStringList starts; // the folder each dialog opened at
    QString chooseFolder(QWidget*, const QString& startFolder) override {
        ++asked;
        starts << startFolder;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString withSeparator(const QString& path) {
    return native(path) + QDir::separator();
}

// A start-up directory (the current directory while it lives) and the window
// started in it, with recorded message boxes and a scripted folder dialog.
struct Start {
    TestFolder folder;
    QString before = QDir::currentPath();
    // Members are initialized in declaration order, so folder exists before sub makes the "start"
    // folder in it.
    QString startDir = folder.sub(QStringLiteral("start"));
    RecordedBoxes boxes;
    ChosenFolders browser;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMain> window;

    // The directory is switched here, before open, so the window built later sees startDir as its
    // start-up directory.
    Start() { QDir::setCurrent(startDir); }
    ~Start() {
        // The window refers to the data module, so it is destroyed first; the directory is
        // restored last.
        window.reset();
        dm.reset();
        QDir::setCurrent(before);
    }

    // Shows the window and waits for its start-up work.
    TMain& open() {
        dm = std::make_unique<TDM>();
        window = std::make_unique<TMain>(*dm, &boxes, &browser);
        window->show();
        // Window activation can fail under some platform plugins, so only a warning is given and
        // the polling below still runs.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window was not activated");
        // Polls for at most 100 × 10 ms, about one second, until the window reports its start-up
        // work done, then flushes events it queued.
        for (int i = 0; i < 100 && !window->activated(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        return *window;
    }

    // Shows the window with `aLevel` remembered as its A-level path.
    TMain& openOn(const QString& aLevel) {
        // Written before the window exists, so its start-up code reads this path from HeadM.
        test::writeHeadM(startDir, aLevel);
        return open();
    }

    QString aLevel(const QString& name, int rows, bool current = true) {
        return test::makeALevel(folder.sub(name), rows, current);
    }

    // A path for each kind of refused or failing A level.
    QString pathOfKind(const QString& kind) {
        // Each kind gives the exact text the box should end up holding; every kind ends with a
        // separator, either through withSeparator or makeALevel.
        if (kind == u"plain folder")
            return withSeparator(folder.sub(QStringLiteral("plain")));
        if (kind == u"under a file") {
            QFile file(folder.path() + QStringLiteral("/file"));
            file.open(QIODevice::WriteOnly);
            return withSeparator(file.fileName() + QStringLiteral("/A"));
        }
        if (kind == u"old version")
            return aLevel(QStringLiteral("old"), 3, false);
        if (kind == u"no department table") {
            const QString a = aLevel(QStringLiteral("noBumon"), 0);
            // Dropping BUMON leaves a valid A level whose list cannot be opened, so the failure
            // comes from the engine rather than the path checks.
            TestFolder::sql(a, {"DROP TABLE BUMON"});
            return a;
        }
        // Any other kind, including "missing folder", names a folder that is never created.
        return withSeparator(folder.path() + QStringLiteral("/missing"));
    }

    controls::DataGrid& grid() { return *window->LibXGrid1; }
    QAbstractItemModel& list() { return *grid().model(); }
    // Collects the display text of one column down every row the model shows, which leaves out the
    // hidden code 0 row.
    QStringList column(int column) {
        QStringList texts;
        for (int row = 0; row < list().rowCount(); ++row)
            texts << list().index(row, column).data().toString();
        return texts;
    }
    QString remembered() { return test::readHeadM(startDir); }
    // BUMON of an A level, read apart from the window: "code:name:path" per row.
    static QStringList storedDepartments(const QString& aLevel) {
        // A separate session and an unfiltered table show what was really stored, including the
        // code 0 row; departmentList expects "0::" first.
        store::Session session;
        store::Table bumon(session, aLevel, QStringLiteral("BUMON"));
        bumon.open();
        QStringList rows;
        for (bumon.first(); !bumon.eof(); bumon.next())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(bumon.fieldByName(QStringLiteral("code")).asString(),
                             bumon.fieldByName(QStringLiteral("Bumonmei")).asString(),
                             bumon.fieldByName(QStringLiteral("Path")).asString());
        return rows;
    }
    // Puts the grid's current cell at (row, column) and gives the grid the focus.
    void goTo(int row, int column) {
        // Focus first, so that later press and type calls reach the grid; processEvents lets the
        // grid take the new current cell.
        grid().setFocus();
        grid().setCurrentIndex(list().index(row, column));
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowParts();
    void firstStartInAnEmptyDirectory();
    void rememberedPath_data();
    void rememberedPath();
    void startsOnARememberedSample();
    void validationMessages_data();
    void validationMessages();
    void typingValidatesOnlyTheCompletedPath();
    void departmentList_data();
    void departmentList();
    void twentyRowGuard_data();
    void twentyRowGuard();
    void csvImportStopsAtTwenty();
    void browsing_data();
    void browsing();
    void closingWithAPendingEdit_data();
    void closingWithAPendingEdit();
    void enterClicksTheFocusedButton_data();
    void enterClicksTheFocusedButton();
    void versionUpButton_data();
    void versionUpButton();
};

void TestMainWindow::windowParts() {
    Start start;
    TMain& window = start.open();
    QCOMPARE(window.windowTitle(), QStringLiteral("階層集計"));
    QCOMPARE(window.size(), QSize(1070, 673));
    QCOMPARE(window.Label2->text(),
             QStringLiteral("階層集計のための併合処理  （下位階層から上位階層へ）"));
    QCOMPARE(window.Label8->text(), QStringLiteral("2017/03/01"));
    // The instruction reads as one line with the word データ in red.
    QTextDocument instruction;
    instruction.setHtml(window.Label1->text());
    // The label holds rich text; converting it to plain text checks the wording apart from the
    // markup that colours データ.
    QCOMPARE(
        instruction.toPlainText(),
        QStringLiteral("上位階層のデータフォルダを指定します。  （例）　C:\\○○Ledgora\\2017\\"));
    QVERIFY(window.Label1->text().contains(QStringLiteral("color:#ff0000\">データ<")));
    QCOMPARE(window.Label4->text(), QStringLiteral("併合したい部門のデータパス名を指定します。"));
    QCOMPARE(window.Label3->text(), QStringLiteral("　例）C:\\○○Ledgora¥2017¥"));
    QCOMPARE(window.Label5->text(),
             QStringLiteral("必ずバックアップを\n取ってから行ってください。"));
    QCOMPARE(window.Label5->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(window.Button1->text(), QStringLiteral("実　　　行"));
    QCOMPARE(window.Button2->text(), QStringLiteral("参照"));
    QCOMPARE(window.Button3->text(), QStringLiteral("参照"));
    QCOMPARE(window.BitBtn1->text(), QStringLiteral("閉じる(&C)"));
    QVERIFY(!window.BitBtn1->icon().isNull());
    QCOMPARE(window.BtnUP->text(), QStringLiteral("バージョンアップ"));
    QCOMPARE(window.Gauge1->value(), 0);
    QCOMPARE(window.Panel2->palette().color(QPalette::Window), QColor(197, 193, 163));
    // The grid runs from y = 185 to the bottom of the 673-pixel-high window and is 817 pixels
    // wide.
    QCOMPARE(window.LibXGrid1->geometry(), QRect(0, 185, 817, 673 - 185));
    const QStringList titles{QStringLiteral("code"), QStringLiteral("部門名"),
                             QStringLiteral("データパス名")};
    const QList<int> widths{35, 199, 537};
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(start.list().headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(window.LibXGrid1->columnWidth(column), widths[column]);
    }
    // Every label shows its whole text inside its panel or the window.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY2(label->parentWidget()->rect().contains(label->geometry()),
                 qPrintable(label->text()));
    }
    QVERIFY(start.boxes.messages.isEmpty());
    // The close button only hides the window here, since Start still owns it.
    window.BitBtn1->click();
    QVERIFY(!window.isVisible());
}

void TestMainWindow::firstStartInAnEmptyDirectory() {
    Start start;
    TMain& window = start.open();
    QVERIFY(window.activated());
    QCOMPARE(window.Edit1->text(), QString());
    // HeadM exists after start-up but holds no row, because nothing was accepted.
    QCOMPARE(start.remembered(), QStringLiteral("(no row)")); // HeadM made, nothing written
    QCOMPARE(start.dm->Database3.tableNames().size(), 32);    // the work folder's tables
    QCOMPARE(start.dm->ProgName, QStringLiteral("Marubo"));
    QVERIFY(!window.state.Bumon.isActive());
    QCOMPARE(start.list().rowCount(), 0);
    QVERIFY(start.boxes.messages.isEmpty());
    QVERIFY(start.boxes.errors.isEmpty());
}

void TestMainWindow::rememberedPath_data() {
    QTest::addColumn<bool>("separator");
    QTest::newRow("with its separator") << true;
    QTest::newRow("without its separator") << false;
}

void TestMainWindow::rememberedPath() {
    QFETCH(bool, separator);
    Start start;
    const QString a = start.aLevel(QStringLiteral("A"), 3);
    // Either form, with or without its separator, must appear in the box and in HeadM with one.
    test::writeHeadM(start.startDir, separator ? a : a.chopped(1));
    TMain& window = start.open();
    QCOMPARE(window.Edit1->text(), a);
    QCOMPARE(start.remembered(), a);
    QVERIFY(window.state.BumonReady);
    // Rows with codes 0, 1 and 2 show as two, because code 0 is hidden.
    QCOMPARE(start.column(1), (QStringList{"部門1", "部門2"}));
    QCOMPARE(start.dm->APassWord, QStringLiteral("pw1"));
    QVERIFY(start.boxes.messages.isEmpty());
    QVERIFY(start.boxes.errors.isEmpty());
}

void TestMainWindow::startsOnARememberedSample() {
    // As run.sh prepares its run folder: a sample inside the start-up directory
    // remembered by its relative path.
    Start start;
    const sample::SampleSummary summary =
        sample::writeSampleDataSets(start.startDir + QStringLiteral("/sample"), {});
    // The sample's A level is remembered relative to startDir, and the box shows it that way, as
    // "sample/A/" in native separators.
    rememberPathIn(start.startDir, pathSeenFrom(start.startDir, summary.aLevel));
    TMain& window = start.open();
    QCOMPARE(window.Edit1->text(), native(QStringLiteral("sample/A/")));
    QCOMPARE(start.column(0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(start.list().index(0, 1).data().toString(), QStringLiteral("合　計"));
    // Row 1, the second visible department, holds the path of the sample's first B level with a
    // trailing separator.
    QCOMPARE(start.list().index(1, 2).data().toString(), summary.bLevels[0] + QDir::separator());
    QVERIFY(start.boxes.messages.isEmpty());
    QVERIFY(start.boxes.errors.isEmpty());
}

void TestMainWindow::validationMessages_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("engineError");
    QTest::addColumn<bool>("listOpen");
    // Five kinds for each of the four ways make twenty rows; engineError rows expect one error box
    // and no message box, and listOpen is true only for the old version, which is only warned
    // about.
    for (const char* way : {"start-up", "Enter", "leaving the box", "browse"}) {
        const QString how = QString::fromLatin1(way);
        QTest::addRow("%s, plain folder", way)
            << how << "plain folder" << kNotADataFolder << false << false;
        QTest::addRow("%s, under a file", way)
            << how << "under a file" << QString() << false << false;
        QTest::addRow("%s, old version", way)
            << how << "old version" << kOldVersion << false << true;
        QTest::addRow("%s, missing folder", way)
            << how << "missing folder" << QString() << false << false;
        QTest::addRow("%s, no department table", way)
            << how << "no department table" << QString() << true << false;
    }
}

void TestMainWindow::validationMessages() {
    QFETCH(QString, way);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, engineError);
    QFETCH(bool, listOpen);
    Start start;
    const QString path = start.pathOfKind(kind);
    if (message.isEmpty())
        message = noSuchFolder(path);
    // For start-up the path goes into HeadM before the window opens; the other ways act on a
    // window that started with nothing remembered.
    if (way == u"start-up")
        test::writeHeadM(start.startDir, path);
    TMain& window = start.open();
    if (way == u"Enter") {
        window.Edit1->setFocus();
        window.Edit1->setText(path);
        press(Qt::Key_Return);
    } else if (way == u"leaving the box") {
        window.Edit1->setFocus();
        window.Edit1->setText(path);
        // Moving focus to the grid leaves the edit box, which is what triggers validation on this
        // path; processEvents delivers the focus change.
        window.LibXGrid1->setFocus();
        QCoreApplication::processEvents();
    } else if (way == u"browse") {
        start.browser.answers = {path};
        window.Button2->click();
    }
    QCOMPARE(window.Edit1->text(), path);
    QCOMPARE(start.remembered(), path); // remembered even when refused
    if (engineError) {
        QVERIFY(start.boxes.messages.isEmpty());
        QCOMPARE(start.boxes.errors.size(), 1);
        QVERIFY2(start.boxes.errors.first().contains(QStringLiteral("BUMON"), Qt::CaseInsensitive),
                 qPrintable(start.boxes.errors.first()));
    } else {
        QCOMPARE(start.boxes.messages, QStringList{message}); // once
        QVERIFY(start.boxes.errors.isEmpty());
    }
    // For a missing folder, the path must still not exist after validation: the window refuses it
    // and never creates it.
    if (kind == u"missing folder")
        QVERIFY(!QFileInfo::exists(path)); // a typing mistake is never made a folder
    QCOMPARE(window.state.Bumon.isActive(), listOpen);

    // Leaving the box with the same text validates nothing again.
    window.Edit1->setFocus();
    window.LibXGrid1->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(start.boxes.messages.size() + start.boxes.errors.size(), 1);
}

void TestMainWindow::typingValidatesOnlyTheCompletedPath() {
    Start start;
    TMain& window = start.open();
    window.Edit1->setFocus();
    const QString parent = native(start.folder.path() + QStringLiteral("/new"));
    const QString path = parent + QDir::separator() + QStringLiteral("部門A") + QDir::separator();
    // Typed one key at a time; none of the partial paths may create a folder or change HeadM.
    type(path);
    QCOMPARE(window.Edit1->text(), path);
    QVERIFY(!QFileInfo::exists(parent)); // no folder for any prefix
    QCOMPARE(start.remembered(), QStringLiteral("(no row)"));
    QVERIFY(start.boxes.errors.isEmpty());

    // Only the finished path is checked, on Enter; it does not exist, so it is refused with the
    // missing-folder message.
    press(Qt::Key_Return);
    QVERIFY(!QFileInfo::exists(parent)); // a mistyped path is refused, never made
    QCOMPARE(start.boxes.messages, QStringList{noSuchFolder(path)});
    QCOMPARE(start.remembered(), path);

    // Leaving the box unchanged validates nothing; a changed text is validated.
    window.LibXGrid1->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(start.boxes.messages.size(), 1);
    const QString a = start.aLevel(QStringLiteral("A"), 2);
    window.Edit1->setFocus();
    window.Edit1->selectAll();
    // Replacing the text with a real A level and leaving the box validates it: HeadM takes it, and
    // the list shows only code 1 of codes 0 and 1.
    type(a);
    window.LibXGrid1->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(start.remembered(), a);
    QVERIFY(window.state.BumonReady);
    QCOMPARE(start.column(0), QStringList{"1"});
    QCOMPARE(start.boxes.messages.size(), 1);
    QVERIFY(start.boxes.errors.isEmpty());
}

void TestMainWindow::departmentList_data() {
    // rows counts code 0, so 4 rows show codes 1 to 3; storedRows is the count on disk, and
    // errorBoxes is the count of engine error boxes.
    QTest::addColumn<int>("rows"); // BUMON rows before, codes 0, 1, ...
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<int>("storedRows");
    QTest::addColumn<int>("errorBoxes");
    QStringList twenty;
    for (int code = 1; code <= 20; ++code)
        twenty << QString::number(code);
    // An empty BUMON is filled with 20 visible rows plus code 0, giving 21 stored rows.
    QTest::newRow("empty: filled, code 0 hidden") << 0 << twenty << "合　計" << 21 << 0;
    QTest::newRow("three departments") << 4 << QStringList{"1", "2", "3"} << "部門1" << 4 << 0;
    // Filling appends code 0 again: the engine refuses the duplicate key, and
    // no new row is left pending in the list.
    QTest::newRow("code 0 only: the fill is refused") << 1 << QStringList{} << "" << 1 << 1;
}

void TestMainWindow::departmentList() {
    QFETCH(int, rows);
    QFETCH(QStringList, codes);
    QFETCH(QString, firstName);
    QFETCH(int, storedRows);
    QFETCH(int, errorBoxes);
    Start start;
    const QString a = start.aLevel(QStringLiteral("A"), rows);
    TMain& window = start.openOn(a);
    QCOMPARE(start.boxes.errors.size(), errorBoxes);
    QCOMPARE(start.column(0), codes);
    const QStringList stored = Start::storedDepartments(a);
    QCOMPARE(stored.size(), storedRows);
    // When the fill is refused, nothing is shown and the list is left in Browse, with no row
    // pending.
    if (codes.isEmpty()) {
        QCOMPARE(window.state.Bumon.state(), store::DataSetState::Browse);
        return;
    }
    QCOMPARE(start.list().index(0, 1).data().toString(), firstName);
    // After opening, the grid's current row and the dataset's record both sit on the first visible
    // row.
    QCOMPARE(start.grid().currentIndex().row(), 0);
    QCOMPARE(window.state.Bumon.recNo(), qsizetype(0));
    if (rows == 0) {
        QCOMPARE(stored.first(), QStringLiteral("0::")); // unnamed, outside the filter
        QCOMPARE(stored[1], QStringLiteral("1:合　計:"));
        store::Session session;
        store::Table bumon(session, a, QStringLiteral("BUMON"));
        bumon.open();
        bumon.next();
        QCOMPARE(bumon.fieldByName(QStringLiteral("F1")).asInteger(), 1);
    }
}

void TestMainWindow::twentyRowGuard_data() {
    QTest::addColumn<int>("departments");
    QTest::addColumn<int>("added"); // rows the grid lets the user add
    // Each A level gets departments + 1 rows, counting code 0; added is how many of three attempts
    // succeed: 20 - departments, never below 0 (18 gives 2, 19 gives 1).
    QTest::newRow("18 departments") << 18 << 2;
    QTest::newRow("19 departments") << 19 << 1;
    QTest::newRow("20 departments") << 20 << 0;
    QTest::newRow("23 departments") << 23 << 0;
}

void TestMainWindow::twentyRowGuard() {
    QFETCH(int, departments);
    QFETCH(int, added);
    Start start;
    const QString a = start.aLevel(QStringLiteral("A"), departments + 1);
    TMain& window = start.openOn(a);
    // Each attempt goes to the last visible row and presses Down; while under 20 rows this opens a
    // new row where a code 100 + attempt is typed and posted.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int shown = start.list().rowCount();
        start.goTo(shown - 1, 0);
        press(Qt::Key_Down);
        if (attempt >= added) {
            // Refused silently: no new row, no box.
            QCOMPARE(start.list().rowCount(), shown);
            QCOMPARE(window.state.Bumon.state(), store::DataSetState::Browse);
            continue;
        }
        QCOMPARE(start.list().rowCount(), shown + 1);
        QCOMPARE(start.grid().currentIndex().row(), shown);
        type(QString::number(100 + attempt));
        press(Qt::Key_Return);
        press(Qt::Key_Up); // leaving the new row posts it
        // Posting happens through queued events, so the count is retried until it settles.
        QTRY_COMPARE(window.state.Bumon.recordCount(), qsizetype(shown + 1));
    }
    // 18 + 2 and 19 + 1 both end at 20; lists already at 20 or more keep their size, so 23 stays
    // 23.
    QCOMPARE(window.state.Bumon.recordCount(), qsizetype(qMax(departments, 20)));
    // Stored rows are the visible departments, plus code 0, plus the rows added.
    QCOMPARE(Start::storedDepartments(a).size(), departments + 1 + added);
    QVERIFY(start.boxes.errors.isEmpty());
    QVERIFY(start.boxes.messages.isEmpty());
}

// CSV読込 into a list of 18: two lines are stored, and the report says why
// the reading stopped, from which line of the file (the title line being line
// 1) and how many records were not read.
void TestMainWindow::csvImportStopsAtTwenty() {
    Start start;
    const QString a = start.aLevel(QStringLiteral("A"), 19);
    TMain& window = start.openOn(a);
    const QString file = start.folder.path() + QStringLiteral("/部門.csv");
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(QStringLiteral("code,Bumonmei\n51,追加1\n52,追加2\n53,追加3\n54,追加4\n55,追加5\n")
                  .toUtf8());
    csv.close();
    // The file name is set directly, so no file dialog is needed.
    window.LibXGrid1->FCSVFileName = file;
    QCOMPARE(window.LibXGrid1->LoadCsvFile(), 2);
    QCOMPARE(start.boxes.errors,
             QStringList{"部門の一覧に登録できるのは 20 部門までです。\n"
                         "ＣＳＶの 4行目から後の 3 件は読み込みませんでした。"});
    QCOMPARE(window.state.Bumon.recordCount(), qsizetype(20));
}

void TestMainWindow::browsing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("where"); // inside or outside the start-up directory, or cancel
    // Each browse button is tried with a folder inside startDir, one outside it, and a cancel,
    // giving six rows.
    for (const char* button : {"Button2", "Button3"})
        for (const char* where : {"inside", "outside", "cancel"})
            QTest::addRow("%s, %s", button, where)
                << QString::fromLatin1(button) << QString::fromLatin1(where);
}

void TestMainWindow::browsing() {
    QFETCH(QString, button);
    QFETCH(QString, where);
    Start start;
    const QString first = start.aLevel(QStringLiteral("first"), 3);
    TMain& window = start.openOn(first);
    QString chosen;
    QString expected;
    // Even inside startDir, the chosen folder goes into the box as an absolute path, unlike the
    // relative remembered sample.
    if (where == u"inside") { // still written whole, never relative
        chosen = native(start.startDir + QStringLiteral("/data/A"));
        expected = chosen + QDir::separator();
    } else if (where == u"outside") {
        chosen = native(start.folder.path() + QStringLiteral("/other"));
        expected = chosen + QDir::separator();
    }
    if (!chosen.isEmpty()) {
        QDir().mkpath(chosen);
        // makeALevel takes a name under the scratch folder, so the chosen absolute path is turned
        // back into one; its two rows show one department, "部門1".
        start.aLevel(QDir(start.folder.path()).relativeFilePath(chosen), 2);
        start.browser.answers = {chosen};
    }
    // Row 1, column 2 is the path cell of the code 2 department; Button3 acts on that row.
    start.goTo(1, 2);

    if (button == u"Button2") {
        window.Button2->click();
        QCOMPARE(start.browser.asked, 1);
        // The dialog opens at the A level in the box.
        QCOMPARE(start.browser.starts, QStringList{native(QDir::cleanPath(first))});
        if (chosen.isEmpty()) {
            QCOMPARE(window.Edit1->text(), first); // nothing changes
            QCOMPARE(start.remembered(), first);
        } else {
            QCOMPARE(window.Edit1->text(), expected);
            QCOMPARE(start.remembered(), expected);
            QCOMPARE(start.dm->Database1.directory(), expected);
            QCOMPARE(start.column(1), QStringList{"部門1"}); // the chosen A level's list
        }
    } else {
        window.Button3->click();
        QCOMPARE(start.browser.asked, 1);
        // A row without a folder: the dialog opens beside the A level.
        QCOMPARE(start.browser.starts, QStringList{native(start.folder.path())});
        const QString path = chosen.isEmpty() ? QString() : expected;
        // Index 2 on disk is code 2, because the unfiltered read puts code 0 first; a cancel
        // leaves the path empty.
        QCOMPARE(Start::storedDepartments(first)[2], QStringLiteral("2:部門2:") + path);
        // The grid may show the stored path only after queued events, so the check is retried.
        QTRY_COMPARE(start.list().index(1, 2).data().toString(), path);
        // No validation: the A level and the remembered path stay.
        QCOMPARE(window.Edit1->text(), first);
        QCOMPARE(start.remembered(), first);
    }
    QVERIFY(start.boxes.messages.isEmpty());
    QVERIFY(start.boxes.errors.isEmpty());
}

void TestMainWindow::closingWithAPendingEdit_data() {
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QStringList>("stored");
    // Rows state what must be on disk after closing: an open name editor is posted, a new row with
    // a code is posted, and a new row without a code or with a non-numeric code is dropped.
    QTest::newRow("open editor") << "open editor" << QStringList{"0:部門0:", "1:本部:", "2:部門2:"};
    QTest::newRow("new row") << "new row"
                             << QStringList{"0:部門0:", "1:部門1:", "2:部門2:", "7:支店:"};
    QTest::newRow("new row without a code")
        << "new row without a code" << QStringList{"0:部門0:", "1:部門1:", "2:部門2:"};
    QTest::newRow("refused value")
        << "refused value" << QStringList{"0:部門0:", "1:部門1:", "2:部門2:"};
}

void TestMainWindow::closingWithAPendingEdit() {
    QFETCH(QString, pending);
    QFETCH(QStringList, stored);
    Start start;
    const QString a = start.aLevel(QStringLiteral("A"), 3);
    TMain& window = start.openOn(a);
    if (pending == u"open editor") {
        // Row 0, column 1 is the name of code 1; typing opens its editor, and the edit is left
        // pending.
        start.goTo(0, 1);
        type(QStringLiteral("本部"));
        QVERIFY(start.grid().isEditing());
    } else if (pending == u"refused value") {
        start.goTo(1, 0);
        type(QStringLiteral("abc")); // not a number
        QVERIFY(start.grid().isEditing());
    } else {
        // Row 1 is the last visible row, so Down opens a new row below it.
        start.goTo(1, 0);
        press(Qt::Key_Down);
        if (pending == u"new row") {
            type(QStringLiteral("7"));
            // Tab moves from the typed code to the name column; the row without a code uses Right
            // instead, so its code stays empty.
            press(Qt::Key_Tab);
        } else {
            press(Qt::Key_Right);
        }
        type(QStringLiteral("支店")); // left open in its editor
    }
    // Closing must post or drop every pending edit and close Bumon; the result is read from disk
    // afterwards.
    window.BitBtn1->click();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.state.Bumon.isActive());
    QCOMPARE(Start::storedDepartments(a), stored);
    QTest::qWait(50); // no error box turns up after the window has gone
    QVERIFY(start.boxes.errors.isEmpty());
}

void TestMainWindow::enterClicksTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("閉じる, Return") << "BitBtn1" << int(Qt::Key_Return);
    QTest::newRow("閉じる, keypad Enter") << "BitBtn1" << int(Qt::Key_Enter);
    QTest::newRow("実行, Return") << "Button1" << int(Qt::Key_Return);
}

void TestMainWindow::enterClicksTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    Start start;
    TMain& window = start.openOn(start.aLevel(QStringLiteral("A"), 3));
    QPushButton* pressed = button == u"Button1" ? window.Button1 : window.BitBtn1;
    pressed->setFocus();
    // Focus may arrive through queued events, so the check waits for it before the key is sent.
    QTRY_VERIFY(pressed->hasFocus());
    // The key goes to the focused button; Return and keypad Enter must both click it.
    QTest::keyClick(pressed, Qt::Key(key));
    if (pressed == window.BitBtn1) {
        QVERIFY(!window.isVisible());
    } else {
        // The run asks first; the recorded answer is no.
        QCOMPARE(start.boxes.questions,
                 QStringList{QStringLiteral("B階層のデータをA階層のデータフォルダに集計します")});
        QVERIFY(window.isVisible());
    }
}

void TestMainWindow::versionUpButton_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no") << false << QStringList{};
    QTest::newRow("yes, download refused")
        << true << QStringList{QStringLiteral("バージョンアップが正常に出来ませんでした。")};
}

void TestMainWindow::versionUpButton() {
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    Start start;
    TMain& window = start.open();
    // A fresh, empty folder, so the last check can show that nothing was written to it.
    window.versionUpSettings.programFolder = start.folder.sub(QStringLiteral("program"));
    // Not https and not this machine: refused before any request.
    window.versionUpSettings.updaterAddress = QStringLiteral("http://download.invalid/dload.exe");
    start.boxes.answer = answer;
    // The button first asks whether to run; a no ends quietly, and a yes meets the refused address
    // and shows the failure message.
    QTest::mouseClick(window.BtnUP, Qt::LeftButton);
    QCOMPARE(start.boxes.questions,
             QStringList{QStringLiteral("バージョンアップを実行しますか。\r\nただし、ソフトの更新中"
                                        "は実行できない場合があります。")});
    QCOMPARE(start.boxes.messages, messages);
    QVERIFY(window.isVisible());
    // Whatever the answer, no file reaches the program folder and the window stays open.
    QVERIFY(QDir(window.versionUpSettings.programFolder).isEmpty());
}

// The window tests need widgets, so this creates a full QApplication.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
