#pragma once

#include <QString>

namespace marubo::test {

// Counts every change this process makes to a file — SQLite's writes, syncs,
// truncations and deletions, through a file layer of its own over SQLite's
// default one, and the program's own (store::fileEvent) — and kills the
// process, as a power cut or the task manager would, just before the
// `killAt`-th (never when 0). `log`, when given, receives every event.
void killAtFileEvent(int killAt, void (*log)(int count, const char* event, const QString& path));
// The same, killing the process just before the first event on a file whose
// path contains `part`.
void killAtFileEventOn(const QString& part);
// The events counted so far.
int fileEventCount();

} // namespace marubo::test
