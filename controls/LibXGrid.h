#pragma once

#include "LibGrid.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace marubo {
class FileChooser;
class MessageBoxes;
} // namespace marubo

namespace marubo::store {
class Field;
}

namespace marubo::controls {

// The line grid with exchange operations on the rows of the data set it shows:
// CopyCsvFile writes the visible columns, record by record, to a CSV file;
// LoadCsvFile appends the lines of a CSV file as new records; CopyExcel writes
// them as a formatted spreadsheet file and opens it; UsingSet sets a field's
// display format. Each operation shows a small progress window with a cancel
// button, and keeps the containing window disabled while it runs. The work
// itself is done by exchange/, which needs no widgets.
class TLibXGrid : public TLibGrid {
    Q_OBJECT
public:
    enum TPageOrientation { xlPortrait = 0, xlLandscape = 1 };
    // A colour value that stands for no colour.
    static constexpr quint32 clNone = 536870911;

    explicit TLibXGrid(QWidget* parent = nullptr);
    ~TLibXGrid() override;

    // Settings, as public fields with their initial values.
    QStringList FileString;              // kept empty: files are read and written as streams
    bool CancelFlg = false;              // set by the progress window's cancel button
    bool FColumnName = true;             // CopyCsvFile writes a title line first
    bool FShowErrDlg = true;             // failures are reported in message boxes
    bool FAutoFit = true;                // spreadsheet copy: fit the column widths
    QString FSheetName;                  // spreadsheet copy: the sheet's name
    QFont FCellFont;                     // spreadsheet copy: the font of every cell
    quint32 FCellFontColor = 0x80000008; // spreadsheet copy: that font\'s colour (window text)
    int FCellBorderWeight = 2;           // spreadsheet copy: 0 means no borders
    quint32 FCellBorderColor = 0;        // spreadsheet copy: black
    quint32 FCellColor = clNone;         // spreadsheet copy: fill of the whole range
    quint32 FCellTitleColor = clNone;    // spreadsheet copy: fill of the title row
    TPageOrientation FPageOrientation = xlPortrait;
    QString FCSVFileName;                         // the CSV file of the exchange operations
    int FCSVRecmax = 0;                           // rows written by the last spreadsheet copy
    QString FCSVCommaText = QStringLiteral("\t"); // separator written between values

    // The CSV path to use: a non-empty path unchanged; otherwise the exchange
    // file of the current directory (exchangeFileIn). Never the program's
    // folder: an installed program's is not the user's to write.
    static QString CsvFilePath(const QString& path);
    // "TMP$$$.CSV" in the folder "CSV" of `folder` when that exists, else in `folder`.
    static QString exchangeFileIn(const QString& folder);

    // Writes the grid's visible columns to the CSV file, each value exactly as
    // the grid shows it. Returns the number of lines written (title line
    // included), its negative when cancelled, 0 when nothing could be
    // written. The file is replaced as a whole, never left half-written; a
    // device, a FIFO or a folder is never replaced.
    int CopyCsvFile();
    // Appends the lines of the CSV file as records, in one transaction (see
    // exchange/CsvImport.h): a title matches a field by its name or by the
    // grid column's title; a line with a value its field refuses, and a line
    // the data set refuses, is reported with its number and not stored; when
    // the data set refuses the insert itself the reading ends there. Returns
    // the number of records stored, its negative when cancelled.
    int LoadCsvFile();
    // The grid's rows as a formatted spreadsheet file: asks where to save it
    // (proposing "<name>_<date>.xlsx" in the output folder),
    // writes it and opens it with the desktop's program; when none can, says
    // where the file is. FCSVRecmax takes the number of rows written. True
    // when the file is written; false when the user cancels or nothing could
    // be written.
    bool CopyExcel();
    // The spreadsheet output's helpers (see exchange/SheetText.h).
    static QString RangeText(int row, int column, int rowSpan, int columnSpan);
    static QString ColumnLetters(int n);
    static bool BookNameFree(const QStringList& openBooks, const QString& name);

    // The display format of a numeric or date field; other fields are left alone.
    void UsingSet(store::Field& field, const QString& UText);
    // The cancel button of the progress window.
    void ProButtonClick();

    // Where reports go (default: the toolkit's message boxes); not owned.
    void setMessageBoxes(MessageBoxes* boxes);
    MessageBoxes* messageBoxes() const { return boxes_; }
    // Where file names come from for the context menu and the spreadsheet
    // output (default: the toolkit's file dialogs); not owned.
    void setFileChooser(FileChooser* chooser);
    // How a written spreadsheet file is shown (default: the desktop's program
    // for it); false when nothing could show it.
    void setSheetOpener(std::function<bool(const QString& path)> opener);
    // Where the context menu's files are proposed and looked for: the folder
    // (default: the current directory when the grid was made) and the name
    // they begin with, followed by the day (default: the data set's name).
    void setOutputFolder(const QString& folder);
    QString outputFolder() const { return outputFolder_; }
    void setOutputName(const QString& name) { outputName_ = name; }
    // The file proposed for output with `suffix` ("csv", "xlsx") on `day`.
    QString proposedFile(const QString& suffix, const QDate& day) const;
    // The context menu: "CSV出力…", "Excel出力…" and, when asked for, "CSV読込…".
    // The file chosen for a CSV item serves that one operation; FCSVFileName
    // is left as it was.
    void setCsvMenu(bool exportItem, bool importItem);

    // The progress window of the operation under way, or null.
    QDialog* progressWindow() const { return progress_.window; }
    QPushButton* progressCancelButton() const { return progress_.cancel; }

    // Reports a failure: a beep, then an error box (only with FShowErrDlg unless `always`).
    void report(const QString& text, bool always = false);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class OperationProgress;
    class ImportReports;
    struct Progress {
        QPointer<QDialog> window;
        QProgressBar* bar = nullptr;
        QLabel* label = nullptr;
        QPushButton* cancel = nullptr;
        int counter = 0;
        QElapsedTimer sinceEvents; // since pending events were last processed
    };
    void openProgress(const QString& caption, bool withCancel);
    void showCount();
    void closeProgress();
    QList<int> exportedColumns() const; // logical columns in the grid's order, width > 0
    void exportFromMenu();
    void sheetFromMenu();
    void importFromMenu();
    void runOnFile(const QString& path, int (TLibXGrid::*operation)());

    Progress progress_;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    std::unique_ptr<FileChooser> ownChooser_;
    MessageBoxes* boxes_ = nullptr;
    FileChooser* chooser_ = nullptr;
    std::function<bool(const QString&)> sheetOpener_;
    QString outputFolder_;
    QString outputName_;
    bool exportItem_ = true;
    bool importItem_ = false;
};

} // namespace marubo::controls
