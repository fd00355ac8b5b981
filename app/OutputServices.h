#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace marubo {

class FileChooser;
class MessageBoxes;

// What a window that writes files asks of the desktop: its message boxes,
// the file dialogs, the program that shows a written spreadsheet, and the
// folder where files are proposed. Each has a default; tests put their own.
class OutputServices {
public:
    // `boxes` is not owned; the toolkit's message boxes when null.
    explicit OutputServices(MessageBoxes* boxes);
    ~OutputServices();

    MessageBoxes& boxes() const { return *boxes_; }
    FileChooser& chooser() const { return *chooser_; }
    bool openSheet(const QString& path) const { return sheetOpener_(path); }
    const QString& folder() const { return folder_; }

    // Null gives back the default.
    void setChooser(FileChooser* chooser);
    void setSheetOpener(std::function<bool(const QString& path)> opener);
    void setFolder(const QString& folder) { folder_ = folder; }

private:
    MessageBoxes* boxes_;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    FileChooser* chooser_;
    std::unique_ptr<FileChooser> ownChooser_;
    std::function<bool(const QString&)> sheetOpener_;
    QString folder_;
};

} // namespace marubo
