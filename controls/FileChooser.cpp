/*
 * Shows the toolkit's file dialogs for CSV and spreadsheet files and returns the chosen path, or
 * an empty string when the user cancels. The save dialogs go through savedFile, which opens in the
 * suggested file's folder with its name already filled in; every dialog then passes through
 * chosenFile, which widens it with makeReadable before running it modally.
 */
#include "FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

namespace marubo {

namespace {
const QString kCsvFilter = QStringLiteral("CSV ファイル (*.csv *.CSV *.txt);;すべてのファイル (*)");
const QString kSheetFilter = QStringLiteral("Excel ブック (*.xlsx)");
} // namespace

void makeReadable(QFileDialog& dialog) {
    dialog.resize(880, 520);
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // When the dialog has no such children, only its size changes.
    if (!files || !details)
        return;
    // The rows come in from the folder after the dialog shows: the columns
    // follow each folder read.
    QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
        // Column 0, the name, keeps the width the dialog gave it; each later column is fitted to
        // its texts.
        for (int column = 1; column < details->header()->count(); ++column)
            details->resizeColumnToContents(column);
    });
}

namespace {

QString chosenFile(QFileDialog& dialog) {
    makeReadable(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string when nothing was selected.
    return dialog.selectedFiles().value(0);
}

// A file to write, `suggested` chosen in its folder.
QString savedFile(QWidget* parent, const QString& title, const QString& suggested,
                  const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title, QFileInfo(suggested).absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    // Only the name is passed here, because the folder was already given to the dialog above.
    dialog.selectFile(QFileInfo(suggested).fileName());
    return chosenFile(dialog);
}

} // namespace

QString DialogFileChooser::saveFile(QWidget* parent, const QString& title,
                                    const QString& suggested) {
    return savedFile(parent, title, suggested, kCsvFilter, QString());
}

QString DialogFileChooser::openFile(QWidget* parent, const QString& title, const QString& folder) {
    QFileDialog dialog(parent, title, folder, kCsvFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

QString DialogFileChooser::saveSheetFile(QWidget* parent, const QString& title,
                                         const QString& suggested) {
    // A name typed without the suffix gets it.
    return savedFile(parent, title, suggested, kSheetFilter, QStringLiteral("xlsx"));
}

} // namespace marubo
