#include "FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace marubo {

namespace {
const QString kCsvFilter = QStringLiteral("CSV ファイル (*.csv *.CSV *.txt);;すべてのファイル (*)");
const QString kSheetFilter = QStringLiteral("Excel ブック (*.xlsx)");
} // namespace

QString DialogFileChooser::saveFile(QWidget* parent, const QString& title,
                                    const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, title, suggested, kCsvFilter);
}

QString DialogFileChooser::openFile(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, title, folder, kCsvFilter);
}

QString DialogFileChooser::saveSheetFile(QWidget* parent, const QString& title,
                                         const QString& suggested) {
    QFileDialog dialog(parent, title, QFileInfo(suggested).absolutePath(), kSheetFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx")); // a name typed without it gets it
    dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace marubo
