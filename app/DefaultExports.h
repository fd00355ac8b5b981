#pragma once

#include <QString>

namespace marubo {

class TMain;

// The grids' exchange file TMP$$$.CSV, and the spreadsheet Excel出力 writes
// beside it, lie beside the program file by default. An installed program's
// folder is not the user's to write, so an installed program keeps them in its
// start-up directory instead, by the same rule: in the folder "CSV" there when
// it exists, else in the start-up directory itself.
QString exchangeFileIn(const QString& startFolder);

// Points the exchange file of the department list and of the selection
// dialog's list at exchangeFileIn(startFolder).
void keepExportsIn(TMain& window, const QString& startFolder);

} // namespace marubo
