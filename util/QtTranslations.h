#pragma once

class QCoreApplication;

namespace marubo {

// Installs Qt's own Japanese translations (qtbase_ja from the system's Qt
// translations folder) into the application, so that the toolkit's dialogs,
// context menus and standard buttons speak Japanese like the rest of the
// program, whatever the system's language; with them the few texts of the
// file dialogs that file lacks (the type of a folder or a drive). False when
// the file is missing; the program then runs with the toolkit's English texts.
bool installQtTranslations(QCoreApplication& application);

// The toolkit writes the dates of its file dialogs in the system's time
// locale and names file types in the system's language, both read from the
// environment once, when the application object is made. On a machine set to
// C or English this makes them Japanese for this program (and the programs
// it starts); on a Japanese one it changes nothing. Call before the
// application object is made.
void useJapaneseDatesAndTypeNames();

} // namespace marubo
