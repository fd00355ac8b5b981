#pragma once

#include "RunHistory.h"
#include "RunLock.h"

#include <QStringList>
#include <functional>

namespace marubo {

// Puts the A level and the Bumon tables of run `number`'s B levels back as they
// were before that run, all of them or none: every file is taken exclusively
// before anything is written, their present state is saved as a record of its
// own (so that a restore can be undone), and a journal in that record lets the
// next command complete a restore that was killed half-way. An A level that is
// no data file any more is kept byte for byte in that record and restored.
// Takes the locks of the start-up directory of `workFolder` and of the A level.
// Throws UserError, with nothing changed, when the run is unknown, its record
// is damaged, edited or of an older layout, a file is missing, replaced, in use
// or too big for the disk, or another run holds a lock. Returns the record of
// the restore. `note` receives what was completed of an earlier interruption.
RunRecord restoreRun(RunHistory& history, int number, const QString& workFolder, int busyTimeoutMs,
                     const std::function<void(const QString&)>& note = {});

// What a run or restore killed half-way left: completes interrupted restores
// (or, where a file was changed by someone meanwhile, ends them as stopped,
// leaving that file alone), marks records left "running" as stopped and
// removes records whose saving was cut short. To be called before anything
// else, with the start-up directory's lock held; takes the lock of each A
// level concerned. Returns the messages for the user. Throws UserError when a
// restore cannot be completed now (a file or an A level in use); nothing else
// may then be done with the records.
QStringList completeInterruptedWork(RunHistory& history, RunLocks& locks, int busyTimeoutMs);

// The same for a command that only reads the records (the history, the
// window's start): done when the start-up directory is free, else nothing.
QStringList completeInterruptedWork(const QString& workFolder, int busyTimeoutMs);

} // namespace marubo
