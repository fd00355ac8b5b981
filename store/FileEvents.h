#pragma once

#include <QString>

namespace marubo::store {

// Every change this program makes to a file of its own outside SQLite (a
// write, a sync, a rename, a removal, a new folder) is announced here first.
// Nothing listens in the programs; a test that kills a process at a chosen
// event listens, together with its own SQLite file layer, to replay a crash
// at every step of a restore.
using FileEventObserver = void (*)(const char* event, const QString& path);
void observeFileEvents(FileEventObserver observer);
void fileEvent(const char* event, const QString& path);

} // namespace marubo::store
