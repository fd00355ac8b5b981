/*
 * Sets up default desktop services for a window that writes files; the chooser and the spreadsheet
 * opener can be replaced and later restored.
 */
#include "OutputServices.h"

#include "controls/DesktopOpener.h"
#include "controls/FileChooser.h"
#include "controls/MessageBoxes.h"

#include <QDir>

namespace marubo {

OutputServices::OutputServices(MessageBoxes* boxes)
    : boxes_(boxes), ownChooser_(std::make_unique<DialogFileChooser>()),
      sheetOpener_(controls::openWithDesktop), folder_(QDir::currentPath()) {
    // Null boxes are replaced by owned toolkit boxes that live as long as this object.
    if (!boxes_) {
        ownBoxes_ = std::make_unique<DialogMessageBoxes>();
        boxes_ = ownBoxes_.get();
    }
    chooser_ = ownChooser_.get();
}

OutputServices::~OutputServices() = default;

void OutputServices::setChooser(FileChooser* chooser) {
    // Null restores the owned default chooser, which is kept alive while another is set.
    chooser_ = chooser ? chooser : ownChooser_.get();
}

void OutputServices::setSheetOpener(std::function<bool(const QString&)> opener) {
    // An empty function falls back to the desktop opener.
    sheetOpener_ = opener ? std::move(opener) : controls::openWithDesktop;
}

} // namespace marubo
