/*
 * Picks the folder that save dialogs propose: the start-up folder for a build-tree program,
 * otherwise documents, otherwise home.
 */
#include "DefaultExports.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace marubo {

QString defaultOutputFolder(StartPlace place, const QString& startFolder) {
    if (place == StartPlace::CurrentFolder)
        return QDir::toNativeSeparators(startFolder);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location, or one that is not an existing folder, falls through to the home folder;
    // nothing is created.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::toNativeSeparators(documents);
    return QDir::toNativeSeparators(QDir::homePath());
}

} // namespace marubo
