#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace marubo {

// Asks for a file to write or read; behind an interface so that tests can answer.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file, empty when the user cancels.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& suggested) = 0;
    // A file to read, looked for first in `folder`.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& folder) = 0;
    // A spreadsheet file (.xlsx) to write, `suggested` proposed with its folder.
    virtual QString saveSheetFile(QWidget* parent, const QString& title,
                                  const QString& suggested) = 0;
};

// Gives a toolkit file dialog room for its columns: a larger size, and the
// size, type and date columns (a date in Japanese) wide enough for their texts.
void makeReadable(QFileDialog& dialog);

// The toolkit's file dialogs, for CSV files and spreadsheet files.
class DialogFileChooser final : public FileChooser {
public:
    QString saveFile(QWidget* parent, const QString& title, const QString& suggested) override;
    QString openFile(QWidget* parent, const QString& title, const QString& folder) override;
    QString saveSheetFile(QWidget* parent, const QString& title, const QString& suggested) override;
};

} // namespace marubo
