#pragma once

#include <QString>

class QFile;

namespace marubo::exchange {

// Opens `path` for reading when it names a regular file (also through a
// symbolic link). A device such as /dev/zero, a FIFO, a socket or a folder is
// refused before anything is read from it, so that it can neither block nor
// flood the reader. False when refused or not readable.
bool openRegularFile(QFile& file, const QString& path);

// Why an output (an export, a spreadsheet, a report) must not be written in
// place of what is at `path`, as a sentence that names the file; empty when
// it may: nothing there yet, or a regular file that holds no data.
//
// Refused: a symbolic link (the write would replace the link, or what it
// leads to), a folder (an A or a B level's among them), a device, a FIFO or
// a socket, any SQLite database (a data set's tables.sqlite among them), and
// the names of a data set's file and its journal even where there is none
// yet, so that no output can pass for a data set or replace its journal; and
// any path inside a folder given to keepOutputsOutOf, by any spelling.
QString outputRefusal(const QString& path);

// Refuses every output inside `folder` (which need not exist yet) from now on,
// in this whole process: the start-up directory's records and work folder,
// whose files an output must never replace. Called where that directory is
// known (the window's start, the batch command).
void keepOutputsOutOf(const QString& folder);

} // namespace marubo::exchange
