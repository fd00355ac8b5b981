// marubo-icon DIR SIZE...: writes the program's icon as DIR/<n>x<n>/apps/marubo.png
// at each SIZE, in the layout of an icon theme.

#include "app/ProgramIcon.h"

#include <QDir>
#include <QTextStream>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        QTextStream(stderr) << "使い方: marubo-icon DIR SIZE...\n";
        return 2;
    }
    const QDir target(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        bool number = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = target.filePath(folder + QStringLiteral("/marubo.png"));
        if (!number || size <= 0 || !target.mkpath(folder) ||
            !marubo::programIconImage(size).save(file, "PNG")) {
            QTextStream(stderr) << "アイコンを書き込めません: " << file << '\n';
            return 1;
        }
    }
    return 0;
}
