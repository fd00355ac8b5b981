#pragma once

#include <QString>

namespace marubo::controls {

// Opens a file with the program the desktop has for its kind; false when
// there is none (no desktop, no opener such as xdg-open, or no program
// registered for the kind).
bool openWithDesktop(const QString& path);

// What a person is told when a spreadsheet file was written but nothing can open it.
QString noViewerText(const QString& path);

} // namespace marubo::controls
