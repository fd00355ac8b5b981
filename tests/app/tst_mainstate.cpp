/*
 * Qt Test cases for MainState driven without a window. Each case builds a Shell, which makes a
 * scratch "start" folder the current directory, creates a TDM data module and a MainState that
 * reports to a message recorder, and runs FormCreate. The tests then call init with A-level paths
 * and check four things: the path HeadM remembers in StartDir, the messages shown, whether the
 * Bumon list is open, and the twenty-row limit on that list. A refused init is expected to throw
 * Abort, and the previously open A level must survive it.
 */
#include "AppFixtures.h"
#include "support/TestFolder.h"

#include "app/MainState.h"
#include "store/EngineError.h"
#include "util/Abort.h"
#include "util/PathText.h"

#include <QtTest>

using namespace marubo;
using marubo::test::ReadOnlyGuard;
using marubo::test::TestFolder;
using namespace marubo::test; // fixtures and messages

namespace {

// Stands in for MainState's prompts and keeps every text it is asked to show, so tests can compare
// exact wording and counts.
struct RecordedPrompts : MainPrompts {
    QStringList messages;
    void showMessage(const QString& text) override { messages << text; }
};

// A start-up directory with a fresh data module and window state in it.
struct Shell {
    TestFolder folder;
    // Captured as the Shell is built, before the constructor body changes directory, and put back
    // by the destructor.
    QString before = QDir::currentPath();
    std::unique_ptr<TDM> dm;
    RecordedPrompts prompts;
    std::unique_ptr<MainState> state;

    Shell() {
        // The directory is switched before the data module and MainState exist, so they treat the
        // scratch "start" folder as the start-up directory.
        QDir::setCurrent(folder.sub(QStringLiteral("start")));
        dm = std::make_unique<TDM>();
        state = std::make_unique<MainState>(*dm, prompts);
        // After FormCreate the work folder exists, as firstStartInAnEmptyDirectory checks, but no
        // A level is open yet.
        state->FormCreate();
    }
    ~Shell() {
        // MainState holds references to the data module and prompts, so it is destroyed first; the
        // directory is restored last so later cases start where they expect.
        state.reset();
        dm.reset();
        QDir::setCurrent(before);
    }

    // An A level with the package's tables; `rows` BUMON rows with codes 0, 1, ...
    QString aLevel(const QString& name, int rows, bool current = true) {
        // The returned path ends with a separator; rememberedPathGetsItsSeparator chops that last
        // character to test the form without one.
        return test::makeALevel(folder.sub(name), rows, current);
    }

    static QString withSeparator(const QString& dir) {
        // For example, "/tmp/x/plain" becomes "/tmp/x/plain/" on Unix, with backslashes on
        // Windows.
        return QDir::toNativeSeparators(dir) + QDir::separator();
    }

    // Reads back what HeadM in the start-up directory holds, which is what the next start would
    // show.
    QString remembered() { return test::readHeadM(state->StartDir); }
};

} // namespace

class TestMainState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartInAnEmptyDirectory();
    void rememberedPathGetsItsSeparator();
    void refusedPaths_data();
    void refusedPaths();
    void missingFolderIsNeverCreated_data();
    void missingFolderIsNeverCreated();
    void fillsAnEmptyList();
    void oldVersionOnlyWarns();
    void twentyRowGuard_data();
    void twentyRowGuard();
    void refusedPathKeepsTheOpenALevel();
    void browsedPaths_data();
    void browsedPaths();
    void departmentPathAndClosing();
    void pathTooLongToRemember();
    void workFolderThatCannotBeMade();
};

void TestMainState::firstStartInAnEmptyDirectory() {
    Shell shell;
    QVERIFY(QFileInfo(shell.state->workFolder()).isDir());
    QCOMPARE(shell.state->rememberedPath(), QString());
    QCOMPARE(shell.state->HeadM.recordCount(), qsizetype(0));
    // An empty path is refused outright and writes nothing to HeadM, as the recount below shows.
    QVERIFY_THROWS_EXCEPTION(Abort, shell.state->init(QString()));
    QCOMPARE(shell.state->HeadM.recordCount(), qsizetype(0));
    // Creates the work folder's 32 tables in Database3; the list stays closed because no A level
    // was accepted.
    shell.state->prepareWorkFolder();
    QCOMPARE(shell.dm->Database3.tableNames().size(), 32);
    QCOMPARE(shell.dm->ProgName, QStringLiteral("Marubo"));
    QVERIFY(!shell.state->Bumon.isActive());
    QVERIFY(shell.prompts.messages.isEmpty());
}

void TestMainState::rememberedPathGetsItsSeparator() {
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 3);
    // Given without its trailing separator, the path is still remembered and reported with one.
    shell.state->init(a.chopped(1));
    QCOMPARE(shell.remembered(), a);
    Shell::withSeparator(QString()); // keeps the helper in use
    QCOMPARE(shell.state->rememberedPath(), a);
    QCOMPARE(shell.dm->APassWord, QStringLiteral("pw1"));
    QVERIFY(shell.state->BumonReady);
    // Three BUMON rows have codes 0, 1 and 2; the list hides code 0, leaving 2 records.
    QCOMPARE(shell.state->Bumon.recordCount(), qsizetype(2));
}

void TestMainState::refusedPaths_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder without head") << "plain" << kNotADataFolder;
    // An empty message means the expected text is built later by noSuchFolder from the final path.
    QTest::newRow("folder under a file") << "under a file" << QString();
}

void TestMainState::refusedPaths() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Shell shell;
    QString path = shell.folder.sub(QStringLiteral("plain"));
    // No folder can exist below a regular file, so the path becomes ".../plain/file/A/" and is
    // refused as missing.
    if (kind == u"under a file") {
        QFile file(path + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = file.fileName() + QStringLiteral("/A");
    }
    path = Shell::withSeparator(path);
    if (message.isEmpty())
        message = noSuchFolder(path);
    QVERIFY_THROWS_EXCEPTION(Abort, shell.state->init(path));
    QCOMPARE(shell.prompts.messages, QStringList{message});
    QCOMPARE(shell.remembered(), path); // remembered although refused
    // No A level was open before, so a refusal leaves the list closed.
    QVERIFY(!shell.state->Bumon.isActive());
}

void TestMainState::missingFolderIsNeverCreated_data() {
    QTest::addColumn<QString>("typed"); // below the scratch folder
    QTest::addColumn<QString>("firstMissing");
    QTest::newRow("a mistyped last folder") << "new/A"
                                            << "new";
    QTest::newRow("a mistyped parent, with a separator") << "nonexistent/A/"
                                                         << "nonexistent";
    QTest::newRow("a single missing folder") << "typo"
                                             << "typo";
}

// A path that names no folder is a typing mistake: it is refused with a
// message naming it, no folder of it is made, and the open A level stays.
void TestMainState::missingFolderIsNeverCreated() {
    QFETCH(QString, typed);
    QFETCH(QString, firstMissing);
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 2);
    shell.state->init(a);
    // Rows one and three pass no trailing separator; the remembered value gets one added, hence
    // withTrailingSeparator below.
    const QString path = QDir::toNativeSeparators(shell.folder.path() + u'/' + typed);
    QVERIFY_THROWS_EXCEPTION(Abort, shell.state->init(path));
    QCOMPARE(shell.prompts.messages, QStringList{noSuchFolder(path)});
    // Only the first missing component is checked: if it was not made, nothing below it was
    // either.
    QVERIFY(!QFileInfo::exists(shell.folder.path() + u'/' + firstMissing));
    QVERIFY(shell.state->Bumon.isActive());
    // Database1 still points at the earlier A level, so the failed init changed nothing that was
    // open.
    QCOMPARE(shell.dm->Database1.directory(), a);
    QCOMPARE(shell.remembered(), withTrailingSeparator(path)); // remembered although refused
}

void TestMainState::fillsAnEmptyList() {
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 0);
    shell.state->init(a);
    store::Table& list = shell.state->Bumon;
    QCOMPARE(list.recordCount(), qsizetype(20));
    QCOMPARE(list.fieldByName(QStringLiteral("code")).asInteger(), 1);
    QCOMPARE(list.fieldByName(QStringLiteral("Bumonmei")).asString(), QStringLiteral("合　計"));
    QCOMPARE(list.fieldByName(QStringLiteral("F1")).asInteger(), 1);
    list.last();
    QCOMPARE(list.fieldByName(QStringLiteral("code")).asInteger(), 20);
    // With the filter off, a 21st row appears first, code 0 with a null name, which the filter
    // normally hides.
    list.setFiltered(false);
    QCOMPARE(list.recordCount(), qsizetype(21));
    list.first();
    QCOMPARE(list.fieldByName(QStringLiteral("code")).asInteger(), 0);
    QVERIFY(list.fieldByName(QStringLiteral("Bumonmei")).isNull());
}

void TestMainState::oldVersionOnlyWarns() {
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 4, false);
    shell.state->init(a);
    QCOMPARE(shell.prompts.messages, QStringList{kOldVersion});
    QVERIFY(shell.state->Bumon.isActive());
    QVERIFY(shell.state->BumonReady);
}

// rows counts the hidden code 0 row too, so 20 rows are 19 visible departments; the visible list
// may hold at most 20.
void TestMainState::twentyRowGuard_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("refused");
    QTest::newRow("19 departments") << 20 << false;
    QTest::newRow("20 departments") << 21 << true;
    QTest::newRow("25 departments") << 26 << true;
}

void TestMainState::twentyRowGuard() {
    QFETCH(int, rows);
    QFETCH(bool, refused);
    Shell shell;
    shell.state->init(shell.aLevel(QStringLiteral("A"), rows));
    store::Table& list = shell.state->Bumon;
    if (refused) {
        // The refused append throws Abort and leaves the table in Browse, with no half-made row
        // pending.
        QVERIFY_THROWS_EXCEPTION(Abort, list.append());
        QCOMPARE(list.state(), store::DataSetState::Browse);
    } else {
        // 19 visible rows plus this one make 20, so the very next append is refused.
        list.append();
        list.fieldByName(QStringLiteral("code")).setAsInteger(50);
        list.post();
        QCOMPARE(list.recordCount(), qsizetype(20));
        QVERIFY_THROWS_EXCEPTION(Abort, list.append());
    }
}

void TestMainState::refusedPathKeepsTheOpenALevel() {
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 3);
    shell.state->init(a);
    // sub makes the folder, but it has no head table, so init refuses it as not a data folder.
    const QString plain = Shell::withSeparator(shell.folder.sub(QStringLiteral("plain")));
    QVERIFY_THROWS_EXCEPTION(Abort, shell.state->init(plain));
    QVERIFY(shell.state->Bumon.isActive());
    QCOMPARE(shell.dm->Database1.directory(), a);
    // HeadM takes the refused path, even though the open A level stays in use.
    QCOMPARE(shell.remembered(), plain);
}

void TestMainState::browsedPaths_data() {
    // Relative to the scratch folder; "start" is the start-up directory.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("inside the start-up directory") << "start/data/A";
    QTest::newRow("outside") << "elsewhere/A";
    QTest::newRow("start-up directory itself") << "start";
    QTest::newRow("sibling with the same beginning") << "start2/A";
}

// A chosen folder goes into the box as the absolute path it is, with one
// trailing separator, wherever it lies.
void TestMainState::browsedPaths() {
    QFETCH(QString, chosen);
    Shell shell;
    const QString scratch = QDir::toNativeSeparators(shell.folder.path());
    // browsedPath must return the absolute native path plus one separator, whether or not the
    // chosen folder lies under "start".
    const QString absolute = QDir::toNativeSeparators(scratch + QDir::separator() + chosen);
    const QString expected = absolute + QDir::separator();
    QCOMPARE(shell.state->browsedPath(absolute), expected);
    QCOMPARE(shell.state->browsedPath(absolute + QDir::separator()), expected); // never doubled
}

void TestMainState::departmentPathAndClosing() {
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 3);
    shell.state->init(a);
    // Moves to the second visible row (code 2) and gives it a path, then returns to the first row
    // and leaves a name edit pending.
    shell.state->Bumon.next();
    shell.state->setCurrentDepartmentPath(QStringLiteral("B01/"));
    shell.state->Bumon.first();
    shell.state->Bumon.edit();
    shell.state->Bumon.fieldByName(QStringLiteral("Bumonmei")).setAsString(QStringLiteral("本部"));
    shell.state->FormClose(); // the pending edit is posted
    QVERIFY(!shell.state->Bumon.isActive());
    // Reopening reads the table again, so the values seen come from what FormClose stored.
    shell.state->Bumon.open();
    QCOMPARE(shell.state->Bumon.fieldByName(QStringLiteral("Bumonmei")).asString(),
             QStringLiteral("本部"));
    shell.state->Bumon.next();
    QCOMPARE(shell.state->Bumon.fieldByName(QStringLiteral("Path")).asString(),
             QStringLiteral("B01/"));
}

void TestMainState::pathTooLongToRemember() {
    Shell shell;
    const QString a = shell.aLevel(QStringLiteral("A"), 3);
    shell.state->init(a);
    // A path longer than HeadM holds: used now, but not remembered cut short.
    const QString deep =
        shell.folder.path() + QStringLiteral("/") + QString(120, u'x') + QStringLiteral("/A");
    // The folder is made so that init fails for lack of a head table rather than as a missing
    // folder; the 120-character component takes the path past the 100 characters HeadM keeps.
    QVERIFY(QDir().mkpath(deep));
    QVERIFY_THROWS_EXCEPTION(Abort, shell.state->init(deep)); // no head table there
    // HeadM keeps the earlier A level rather than a cut-off copy of the long path.
    QCOMPARE(shell.remembered(), a);
    // Said, not done in silence.
    QCOMPARE(shell.prompts.messages.size(), 2);
    QVERIFY2(shell.prompts.messages.first().contains(
                 QStringLiteral("次に起動したときには表示されません")),
             qPrintable(shell.prompts.messages.first()));
    QVERIFY(shell.prompts.messages.first().contains(QStringLiteral("100 文字")));
}

// The start-up folder is made read-only so the work folder cannot be created; prepareWorkFolder
// must then throw an EngineError whose message names the work folder, says it cannot be made, and
// includes the start path.
void TestMainState::workFolderThatCannotBeMade() {
    TestFolder folder;
    const QString start = folder.sub(QStringLiteral("start"));
    const QString before = QDir::currentPath();
    QDir::setCurrent(start);
    // The scope guard restores the directory on every exit from this function, including the early
    // returns of QSKIP and QFAIL.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    ReadOnlyGuard guard(start);
    // Skipped where the guard reports it could not make the folder read-only, for example when
    // running with full rights.
    if (!guard.active())
        QSKIP("this file system cannot make the folder read-only");
    TDM dm;
    RecordedPrompts prompts;
    MainState state(dm, prompts);
    state.FormCreate();
    try {
        state.prepareWorkFolder();
        // Reaching this line means no exception was thrown, which ends the case as a failure.
        QFAIL("prepared a work folder that could not be made");
    } catch (const store::EngineError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("作業用フォルダ")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("作成できません")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(start)),
                 qPrintable(error.message()));
    }
}

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMainState)
#include "tst_mainstate.moc"
