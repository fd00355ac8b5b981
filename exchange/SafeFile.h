#pragma once

#include <QString>

class QFile;

namespace marubo::exchange {

// Opens `path` for reading when it names a regular file (also through a
// symbolic link). A device such as /dev/zero, a FIFO, a socket or a folder is
// refused before anything is read from it, so that it can neither block nor
// flood the reader. False when refused or not readable.
bool openRegularFile(QFile& file, const QString& path);

// Whether a file may be written in place of what is at `path`: nothing yet,
// or a regular file. A device, a FIFO, a socket or a folder must never be
// replaced by an export.
bool isWritableTarget(const QString& path);

} // namespace marubo::exchange
