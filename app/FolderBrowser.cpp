/*
 * Opens the toolkit's folder dialog in the parent of the start folder, with the start folder
 * selected. It returns the chosen folder with native separators, or empty on cancel.
 */
#include "FolderBrowser.h"

#include "controls/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace marubo {

QString DialogFolderBrowser::chooseFolder(QWidget* parent, const QString& startFolder) {
    // An empty start falls back to the home folder.
    const QFileInfo start(startFolder.isEmpty() ? QDir::homePath() : startFolder);
    QFileDialog dialog(parent, QStringLiteral("フォルダ参照"), start.absolutePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    dialog.selectFile(start.fileName());
    makeReadable(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Returns an empty string if the dialog accepted without a selection.
    return QDir::toNativeSeparators(dialog.selectedFiles().value(0));
}

} // namespace marubo
