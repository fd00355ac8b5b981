#pragma once

#include "StartFolder.h"

#include <QString>

namespace marubo {

// Where the windows propose to save what they write (the grids' CSV and
// spreadsheet files, the run's report), never the program's folder: the
// start-up directory for the build tree's program, which works where it is
// started; the user's documents folder for an installed program (its home
// folder when there is no documents folder: none is made).
QString defaultOutputFolder(StartPlace place, const QString& startFolder);

} // namespace marubo
