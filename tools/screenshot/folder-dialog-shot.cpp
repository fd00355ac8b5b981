// folder-dialog-shot OUT.png [FOLDER]
// Opens the folder dialog of the main window's 参照 buttons at FOLDER (the
// home folder by default) and saves a picture of it once it has painted,
// then closes it: the toolkit's dialog, in Japanese through Qt's own
// translations.

#include "app/FolderBrowser.h"
#include "controls/UiFont.h"
#include "util/QtTranslations.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[]) {
    marubo::useJapaneseDatesAndTypeNames(); // as the program does
    QApplication app(argc, argv);
    if (!marubo::installQtTranslations(app)) {
        QTextStream(stderr) << "Qt's Japanese translations are not installed\n";
        return 1;
    }
    QApplication::setFont(marubo::uiFont(12));
    const QStringList args = QApplication::arguments();
    if (args.size() != 2 && args.size() != 3) {
        QTextStream(stderr) << "usage: folder-dialog-shot OUT.png [FOLDER]\n";
        return 2;
    }
    const QString out = QFileInfo(args[1]).absoluteFilePath();

    bool saved = false;
    // Once the dialog is up and has painted its folder list: the picture, then Cancel.
    QTimer::singleShot(1500, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            saved = dialog->grab().save(out);
            dialog->reject();
        }
    });
    marubo::DialogFolderBrowser browser;
    browser.chooseFolder(nullptr, args.size() == 3 ? args[2] : QDir::homePath());
    if (!saved) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
