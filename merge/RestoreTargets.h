#pragma once

#include "RunRecord.h"
#include "store/FileBackup.h"
#include "store/Sqlite.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

namespace marubo {

// Every file a restore writes — the A level's data file and the data file of
// each B level whose Bumon it puts back — taken exclusively at once, before
// anything is written, and held until the restore lets go of it: readers and
// writers of any of them wait, or the restore is refused with nothing changed.
// The files are written from staged copies of the record being put back.
class RestoreTargets {
public:
    // Takes the files `run` names. Throws UserError, naming the user's file,
    // when one is in use past `busyTimeoutMs`. Files that are missing, are not
    // the ones the record was made of, or whose Bumon no longer has the saved
    // columns are listed in problems() instead.
    RestoreTargets(const RunRecord& run, const QString& stagedA, const QString& stagedBumon,
                   int busyTimeoutMs);
    ~RestoreTargets();
    RestoreTargets(const RestoreTargets&) = delete;
    RestoreTargets& operator=(const RestoreTargets&) = delete;

    const QStringList& problems() const { return problems_; }
    // The A level's file is no data file: it is written byte for byte.
    bool aLevelDamaged() const { return rawFd_ >= 0; }

    // Saves what the files hold now into `undo` (its folder and B levels set).
    void saveCurrentState(RunRecord& undo, int busyTimeoutMs);
    // SQLite's change counter of each file (the A level first, then the B
    // levels; -1 for an A level that is no data file), noted before writing.
    QList<qint64> changeCounters();
    // The A level's schema cookie (-1 when it is no data file or missing): a
    // page copy raises it, a change of rows does not.
    qint64 aSchemaCookie();

    enum class State { Before, After, Unshortened, Changed };
    // Where each file stands against the counters noted before a restore
    // that was interrupted: untouched since, written by it, written by it but
    // not yet shortened to the restored size (written again to finish it), or
    // changed by someone else (also: missing or replaced). The files are
    // committed in this order, the A level first, then the B levels.
    // `aSchemaBefore` is the A level's schema cookie noted with the counters
    // (-1: not noted): a page copy can leave the change counter as it was.
    QList<State> states(const QList<qint64>& before, qint64 aSchemaBefore);
    // Writes the files marked true and commits them. Nothing has changed
    // when it throws before changedAnything() became true.
    void apply(const QList<bool>& write);
    bool changedAnything() const { return changed_; }

private:
    struct BLevel {
        QString folder;
        QString savedTable;
        QString table; // as the B level's file spells it
        std::unique_ptr<store::SqliteDb> db;
    };
    // Whether the file is there and the very one the record was made of; else a problem.
    bool isRecordedFile(const QString& level, const QString& folder, const QString& identity);
    void takeALevel(const RunRecord& run, int busyTimeoutMs);
    void takeBLevel(const RunRecord::SavedBumon& saved, int busyTimeoutMs);
    bool sameRows(BLevel& b);
    void writeRawALevel();
    void rollBack();

    int runNumber_;
    QString aFolder_, aFile_, stagedAFile_;
    std::unique_ptr<store::SqliteDb> stagedA_, stagedBumon_, a_;
    std::unique_ptr<store::PageCopy> pageCopy_;
    int rawFd_ = -1;
    std::vector<BLevel> bLevels_;
    QStringList problems_;
    bool changed_ = false;
};

} // namespace marubo
