/*
 * Tests how the start folder is chosen and entered. startPlaceFor picks the current folder only
 * when the program folder resolves to the build folder, and picks the user's data folder
 * otherwise. userDataFolder follows XDG_DATA_HOME. enterStartFolder makes the chosen folder
 * current and creates the user's data folder and its missing parents. When that folder cannot be
 * used, enterStartFolder throws StartFolderError and leaves the current directory where it was.
 */
#include "support/TestFolder.h"

#include "app/StartFolder.h"

#include <QFile>
#include <QtTest>

using namespace marubo;
using marubo::test::ReadOnlyGuard;
using marubo::test::TestFolder;

// StartPlace is a QTest data column and is read back by QFETCH, which needs the enum registered as
// a metatype.
Q_DECLARE_METATYPE(marubo::StartPlace)

// Every case enters a folder; the test's own current directory comes back.
class TestStartFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Records the current directory before each case. The cases call QDir::setCurrent and
    // enterStartFolder, which change it, and cleanup sets it back so the next case starts where
    // the test did.
    void init() { before_ = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(before_); }

    void placeOfTheProgram_data();
    void placeOfTheProgram();
    void userDataFolderFollowsTheDataHome();
    void entersTheStartFolder_data();
    void entersTheStartFolder();
    void unusableUserDataFolder_data();
    void unusableUserDataFolder();

private:
    QString before_;
};

void TestStartFolder::placeOfTheProgram_data() {
    // Both paths are relative to the scratch folder and are joined onto it. An empty program is
    // passed on as a null QString.
    QTest::addColumn<QString>("program"); // inside the scratch folder
    QTest::addColumn<QString>("build");
    QTest::addColumn<StartPlace>("place");

    QTest::newRow("the build folder") << "build/app"
                                      << "build/app" << StartPlace::CurrentFolder;
    // "link" is a symbolic link to "build", so link/app matches only because the program folder is
    // compared after links are resolved.
    QTest::newRow("the build folder through a link") << "link/app"
                                                     << "build/app" << StartPlace::CurrentFolder;
    QTest::newRow("the build folder written with a trailing separator")
        << "build/app/"
        << "build/app" << StartPlace::CurrentFolder;
    QTest::newRow("installed") << "usr/bin"
                               << "build/app" << StartPlace::UserDataFolder;
    // Only the build folder itself counts: its parent, though it contains it, gives the user's
    // data folder.
    QTest::newRow("the build folder's parent") << "build"
                                               << "build/app" << StartPlace::UserDataFolder;
    // A folder that cannot be resolved matches nothing, not even itself.
    QTest::newRow("a folder that is gone") << "gone/app"
                                           << "gone/app" << StartPlace::UserDataFolder;
    // With no program folder at all, the user's data folder is chosen.
    QTest::newRow("no program folder") << ""
                                       << "build/app" << StartPlace::UserDataFolder;
}

void TestStartFolder::placeOfTheProgram() {
    QFETCH(QString, program);
    QFETCH(QString, build);
    QFETCH(StartPlace, place);
    TestFolder folder;
    folder.sub(QStringLiteral("build/app"));
    folder.sub(QStringLiteral("usr/bin"));
    // The link must exist before the "through a link" row can match, so a failure here fails every
    // row.
    QVERIFY(QFile::link(QDir(folder.path()).filePath(QStringLiteral("build")),
                        QDir(folder.path()).filePath(QStringLiteral("link"))));
    const QDir scratch(folder.path());
    // The empty check keeps the no-program row a null string rather than a path made from the
    // scratch folder.
    QCOMPARE(startPlaceFor(program.isEmpty() ? QString() : scratch.filePath(program),
                           scratch.filePath(build)),
             place);
}

void TestStartFolder::userDataFolderFollowsTheDataHome() {
    TestFolder folder;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The guard puts the saved XDG_DATA_HOME back when the function returns, including the early
    // return of a failed QCOMPARE.
    const auto restore = qScopeGuard([&saved] { qputenv("XDG_DATA_HOME", saved); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    // With the data home set to the scratch folder, the expected folder is that path joined with
    // "marubo".
    QCOMPARE(userDataFolder(), QDir(folder.path()).filePath(QStringLiteral("marubo")));
}

void TestStartFolder::entersTheStartFolder_data() {
    QTest::addColumn<StartPlace>("place");
    QTest::addColumn<bool>("existing"); // the user's data folder is there already

    QTest::newRow("build tree: the current folder") << StartPlace::CurrentFolder << false;
    QTest::newRow("installed, first start") << StartPlace::UserDataFolder << false;
    QTest::newRow("installed, later start") << StartPlace::UserDataFolder << true;
}

void TestStartFolder::entersTheStartFolder() {
    QFETCH(StartPlace, place);
    QFETCH(bool, existing);
    TestFolder folder;
    // The case starts inside started-in, which is what the CurrentFolder row must end up in.
    const QString current = folder.sub(QStringLiteral("started-in"));
    QVERIFY(QDir::setCurrent(current));
    // Its parents are missing too on a first start.
    const QString userData =
        QDir(folder.path()).filePath(QStringLiteral("home/.local/share/marubo"));
    // On a later start the folder already holds a file, which must still be there after the folder
    // is entered.
    if (existing) {
        QVERIFY(QDir().mkpath(userData));
        QFile kept(QDir(userData).filePath(QStringLiteral("tables.sqlite")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
    }

    const QString entered = enterStartFolder(place, userData);

    const QString expected = place == StartPlace::CurrentFolder ? current : userData;
    // canonicalFilePath resolves links and redundant parts, so the returned path and the current
    // directory compare in one form with the expected one.
    QCOMPARE(QFileInfo(entered).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
             QFileInfo(expected).canonicalFilePath());
    // The user's data folder exists afterwards only when it was entered, being created with its
    // parents, or when it was there already. The CurrentFolder row on a first start leaves it
    // absent.
    QCOMPARE(QFileInfo::exists(userData), place == StartPlace::UserDataFolder || existing);
    if (existing)
        QVERIFY(QFileInfo::exists(QDir(userData).filePath(QStringLiteral("tables.sqlite"))));
}

void TestStartFolder::unusableUserDataFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("no place for it") << "empty";
    QTest::newRow("a file in its place") << "file";
    QTest::newRow("inside a read-only folder") << "read-only parent";
    QTest::newRow("itself read-only") << "read-only";
}

void TestStartFolder::unusableUserDataFolder() {
    QFETCH(QString, kind);
    TestFolder folder;
    const QString current = folder.sub(QStringLiteral("started-in"));
    QVERIFY(QDir::setCurrent(current));
    const QString parent = folder.sub(QStringLiteral("share"));
    QString userData = QDir(parent).filePath(QStringLiteral("marubo"));
    std::unique_ptr<ReadOnlyGuard> guard;
    // "empty" gives no path at all. "file" puts a plain file where the folder belongs. The
    // read-only kinds guard either the folder itself or its parent.
    if (kind == u"empty") {
        userData.clear();
    } else if (kind == u"file") {
        QFile file(userData);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        if (kind == u"read-only")
            QVERIFY(QDir().mkpath(userData));
        guard = std::make_unique<ReadOnlyGuard>(kind == u"read-only" ? userData : parent);
        // A guard that could not take effect would make the case pass for the wrong reason, so the
        // case is skipped.
        if (!guard->active())
            QSKIP("This platform cannot make a folder read-only.");
    }

    // Every kind must throw. Returning normally from enterStartFolder reaches QFAIL.
    try {
        enterStartFolder(StartPlace::UserDataFolder, userData);
        QFAIL("an unusable folder was entered");
    } catch (const StartFolderError& error) {
        // The message starts with a fixed prefix. It names the folder in native separators
        // whenever there is a path to name.
        QVERIFY2(error.message().startsWith(QStringLiteral("作業用のフォルダ")),
                 qPrintable(error.message()));
        if (!userData.isEmpty())
            QVERIFY(error.message().contains(QDir::toNativeSeparators(userData)));
    }
    // A failed attempt leaves the current directory at started-in.
    QCOMPARE(QDir::currentPath(), current);
    // Under a read-only parent nothing may have been created.
    if (kind == u"read-only parent")
        QVERIFY(!QFileInfo::exists(userData));
}

QTEST_GUILESS_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
