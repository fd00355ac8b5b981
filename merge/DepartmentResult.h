#pragma once

#include "ALevelWriter.h"
#include "LinesNotCarried.h"
#include "Reconciliation.h"

#include <QString>

namespace marubo {

// What a merge run did with one department of the list.
struct DepartmentResult {
    enum class Outcome {
        Merged,        // its contribution to the A level was replaced
        NoPath,        // no folder given: skipped, its earlier contribution kept
        MissingFolder, // the folder does not exist: skipped, kept
        Cancelled,     // the selection was cancelled: skipped, kept
        Stopped,       // the run stopped here: nothing written for it
        NotReached,    // the run stopped before it: nothing written for it
    };

    qint64 number = 0; // d
    QString name;
    QString folder;
    Outcome outcome = Outcome::Stopped;
    QString reason; // why the run stopped here, as the person was told
    // A department skipped while the A level holds its rows from another folder
    // than the one the list names now: that folder. Empty otherwise.
    QString rowsFromOtherFolder;
    // A department skipped after this run removed its number's rows (they did
    // not belong to the folder it lists): the A level holds none for it now.
    bool rowsRemoved = false;
    WriteResult written;
    LinesNotCarried notCarried;
    Reconciliation reconciliation;
};

} // namespace marubo
