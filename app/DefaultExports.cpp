#include "DefaultExports.h"

#include "MainWindow.h"
#include "controls/LibXGrid.h"

#include <QDir>
#include <QFileInfo>

namespace marubo {

QString exchangeFileIn(const QString& startFolder) {
    const QString name = QStringLiteral("TMP$$$.CSV");
    const QDir start(startFolder);
    const QString csvFolder = start.filePath(QStringLiteral("CSV"));
    return QDir::toNativeSeparators(QFileInfo(csvFolder).isDir() ? QDir(csvFolder).filePath(name)
                                                                 : start.filePath(name));
}

void keepExportsIn(TMain& window, const QString& startFolder) {
    const QString file = exchangeFileIn(startFolder);
    window.LibXGrid1->FCSVFileName = file;
    window.marubou->FixDBGrid1->FCSVFileName = file;
}

} // namespace marubo
