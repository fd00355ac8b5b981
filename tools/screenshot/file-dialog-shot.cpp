// file-dialog-shot OUT.png FOLDER
// Opens the save dialog of Excel出力 in FOLDER, as the report window does,
// and saves a picture of it once it has listed the folder, then closes it:
// the toolkit's dialog with Japanese texts, type names and dates, also when
// the system's locale is C or English.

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
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: file-dialog-shot OUT.png FOLDER\n";
        return 2;
    }
    const QString out = QFileInfo(args[1]).absoluteFilePath();
    const QString suggested = QDir(args[2]).filePath(
        QStringLiteral("集計報告_%1.xlsx").arg(QDate::currentDate().toString(u"yyyyMMdd")));

    bool saved = false;
    QTimer::singleShot(1500, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            saved = dialog->grab().save(out);
            dialog->reject();
        }
    });
    marubo::DialogFileChooser().saveSheetFile(nullptr, QStringLiteral("Excel出力"), suggested);
    if (!saved) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
