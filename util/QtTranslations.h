#pragma once

class QCoreApplication;

namespace marubo {

// Installs Qt's own Japanese translations (qtbase_ja from the system's Qt
// translations folder) into the application, so that the toolkit's dialogs,
// context menus and standard buttons speak Japanese like the rest of the
// program, whatever the system's language. False when the file is missing;
// the program then runs with the toolkit's English texts.
bool installQtTranslations(QCoreApplication& application);

} // namespace marubo
