#include "support/TestFolder.h"

#include "app/DefaultExports.h"
#include "app/MainWindow.h"
#include "controls/LibXGrid.h"

#include <QtTest>

using namespace marubo;
using marubo::test::TestFolder;

class TestDefaultExports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchangeFileOfAnInstalledProgram_data();
    void exchangeFileOfAnInstalledProgram();
};

void TestDefaultExports::exchangeFileOfAnInstalledProgram_data() {
    QTest::addColumn<bool>("csvFolder"); // the start-up directory has a folder "CSV"
    QTest::newRow("in the start-up directory") << false;
    QTest::newRow("in its folder CSV") << true;
}

void TestDefaultExports::exchangeFileOfAnInstalledProgram() {
    QFETCH(bool, csvFolder);
    TestFolder folder;
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    const QString start = folder.sub(QStringLiteral("start"));
    QVERIFY(QDir::setCurrent(start));
    if (csvFolder)
        QVERIFY(QDir(start).mkdir(QStringLiteral("CSV")));
    const QString expected = QDir::toNativeSeparators(QDir(start).filePath(
        csvFolder ? QStringLiteral("CSV/TMP$$$.CSV") : QStringLiteral("TMP$$$.CSV")));
    QCOMPARE(exchangeFileIn(start), expected);

    PrintedMessageBoxes boxes;
    {
        TDM dm;
        TMain window(dm, &boxes);
        // Beside the program until told otherwise.
        QCOMPARE(window.LibXGrid1->FCSVFileName, controls::TLibXGrid::CsvFilePath(QString()));
        keepExportsIn(window, start);
        QCOMPARE(window.LibXGrid1->FCSVFileName, expected);
        QCOMPARE(window.marubou->FixDBGrid1->FCSVFileName, expected);
    }
}

QTEST_MAIN(TestDefaultExports)
#include "tst_defaultexports.moc"
