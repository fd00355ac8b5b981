// marubo: merges the bookkeeping data of department data sets (B levels) into
// their upper-level data set (the A level).

#include "DefaultExports.h"
#include "MainWindow.h"
#include "ProgramIcon.h"
#include "StartFolder.h"
#include "controls/UiFont.h"
#include "store/DataModule.h"
#include "util/QtTranslations.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    marubo::useJapaneseDatesAndTypeNames(); // the file dialogs' dates and types, too
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marubo"));
    marubo::installQtTranslations(app); // the toolkit's dialogs and menus in Japanese
    QApplication::setFont(marubo::uiFont(12));
    QApplication::setWindowIcon(marubo::programIcon());
    QApplication::setDesktopFileName(QStringLiteral("marubo"));

    // The window takes the current directory as its start-up directory.
    const marubo::StartPlace place = marubo::startPlaceFor(
        QCoreApplication::applicationDirPath(), QStringLiteral(MARUBO_BUILD_PROGRAM_FOLDER));
    QString startFolder;
    try {
        startFolder = marubo::enterStartFolder(place, marubo::userDataFolder());
    } catch (const marubo::StartFolderError& error) {
        QMessageBox::critical(nullptr, QStringLiteral("階層集計"), error.message());
        return 1;
    }

    marubo::TDM dm;           // runs DataModuleCreate
    marubo::TMain window(dm); // runs FormCreate; the first window is the main window
    window.setOutputFolder(marubo::defaultOutputFolder(place, startFolder));
    window.show();
    return app.exec();
}
