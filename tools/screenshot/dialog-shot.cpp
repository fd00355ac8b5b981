// dialog-shot folder OUT.png [FOLDER]
// dialog-shot sheet OUT.png FOLDER
// Opens a toolkit dialog as the program opens it and saves a picture of it
// once it has listed its folder, then closes it: "folder" the folder dialog of
// the main window's 参照 buttons at FOLDER (the home folder by default),
// "sheet" the save dialog of Excel出力 in FOLDER. Both speak Japanese through
// Qt's own translations, their dates and types too, also when the system's
// locale is C or English.

#include "app/FolderBrowser.h"
#include "controls/FileChooser.h"
#include "controls/UiFont.h"
#include "util/QtTranslations.h"

#include <QApplication>
#include <QDate>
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
    const QString mode = args.value(1);
    if (!(mode == u"folder" && (args.size() == 3 || args.size() == 4)) &&
        !(mode == u"sheet" && args.size() == 4)) {
        QTextStream(stderr) << "usage: dialog-shot folder OUT.png [FOLDER]\n"
                               "       dialog-shot sheet OUT.png FOLDER\n";
        return 2;
    }
    const QString out = QFileInfo(args[2]).absoluteFilePath();

    bool saved = false;
    QTimer::singleShot(1500, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            saved = dialog->grab().save(out);
            dialog->reject();
        }
    });
    if (mode == u"folder") {
        marubo::DialogFolderBrowser().chooseFolder(nullptr, args.value(3, QDir::homePath()));
    } else {
        const QString suggested = QDir(args[3]).filePath(
            QStringLiteral("集計報告_%1.xlsx").arg(QDate::currentDate().toString(u"yyyyMMdd")));
        marubo::DialogFileChooser().saveSheetFile(nullptr, QStringLiteral("Excel出力"), suggested);
    }
    if (!saved) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
