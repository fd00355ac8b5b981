/*
 * Checks where defaultOutputFolder puts written files, depending on the start place and on whether
 * the user has a documents folder. It also checks that the main window's grids propose dated file
 * names in the window's output folder. Each test redirects process-wide state into a TestFolder
 * and puts it back with a scope guard.
 */
#include "support/TestFolder.h"

#include "app/DefaultExports.h"
#include "app/MainWindow.h"
#include "controls/LibXGrid.h"

#include <QStandardPaths>
#include <QtTest>

using namespace marubo;
using marubo::test::TestFolder;

// Where the window proposes the files it writes: never the program's folder.
class TestDefaultExports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outputFolder_data();
    void outputFolder();
    void windowProposesItsFiles();
};

// An installed run goes to HOME's Documents, or to HOME itself when that folder is missing. A
// build-tree run stays in the start folder.
void TestDefaultExports::outputFolder_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("documents"); // the user has a documents folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("build tree") << false << true << "start";
    QTest::newRow("installed") << true << true << "home/Documents";
    QTest::newRow("installed, no documents folder") << true << false << "home";
}

void TestDefaultExports::outputFolder() {
    QFETCH(bool, installed);
    QFETCH(bool, documents);
    QFETCH(QString, expected);
    TestFolder folder;
    const QByteArray home = qgetenv("HOME");
    const auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
    // HOME is moved into the test folder and XDG_DOCUMENTS_DIR is cleared, so the row's documents
    // flag alone decides whether home/Documents exists.
    qputenv("HOME", QFile::encodeName(folder.sub(QStringLiteral("home"))));
    qunsetenv("XDG_DOCUMENTS_DIR");
    if (documents)
        folder.sub(QStringLiteral("home/Documents"));
    const QString start = folder.sub(QStringLiteral("start"));
    const QString chosen = defaultOutputFolder(
        installed ? StartPlace::UserDataFolder : StartPlace::CurrentFolder, start);
    QCOMPARE(chosen, QDir::toNativeSeparators(folder.path() + u'/' + expected));
    // Whatever the row, the choice is never under the program's own folder.
    QVERIFY(!chosen.startsWith(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
    // The call must not create home/Documents when the row says it is absent.
    QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/home/Documents")) || documents);
}

// The window's grids propose their files in the output folder, named after
// what they hold and the day.
void TestDefaultExports::windowProposesItsFiles() {
    TestFolder folder;
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    const QString start = folder.sub(QStringLiteral("start"));
    QVERIFY(QDir::setCurrent(start));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    PrintedMessageBoxes boxes;
    TDM dm;
    TMain window(dm, &boxes);
    // Until told otherwise, in the start-up directory.
    QCOMPARE(window.outputFolder(), QDir::currentPath());
    // The proposal is the output folder, then the grid's title, an underscore, the yyyyMMdd day
    // and the extension, with native separators.
    QCOMPARE(window.LibXGrid1->proposedFile(QStringLiteral("csv"), QDate::currentDate()),
             QDir::toNativeSeparators(start + QStringLiteral("/部門一覧_") + today +
                                      QStringLiteral(".csv")));
    QCOMPARE(window.LibXGrid1->FCSVFileName,
             QDir::toNativeSeparators(start + QStringLiteral("/TMP$$$.CSV")));
    const QString documents = folder.sub(QStringLiteral("documents"));
    // After setOutputFolder, the selection dialog's grid proposes into the new folder too.
    window.setOutputFolder(documents);
    QCOMPARE(window.marubou->FixDBGrid1->proposedFile(QStringLiteral("xlsx"), QDate::currentDate()),
             QDir::toNativeSeparators(documents + QStringLiteral("/部門選択_") + today +
                                      QStringLiteral(".xlsx")));
    QCOMPARE(window.LibXGrid1->FSheetName, QStringLiteral("部門一覧"));
}

QTEST_MAIN(TestDefaultExports)
#include "tst_defaultexports.moc"
