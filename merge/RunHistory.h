#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace marubo {

// The record of one run, kept in a folder of its own under the start-up
// directory's "Backup": what the run could change, saved before it wrote
// anything (the A level's whole file and the Bumon table of each B level, whose
// selection marks a run rewrites), and what the run did.
struct RunRecord {
    enum class Kind { Merge, Restore };
    struct SavedBumon {
        QString folder; // the B level
        QString file;   // its saved Bumon, in the record's folder
    };

    int number = 0;
    Kind kind = Kind::Merge;
    QDateTime started, ended;
    QString aLevel; // the A level's folder
    QList<SavedBumon> bLevels;
    QString outcome;     // see the constants below
    QStringList merged;  // the departments merged, as "2 さくら園"
    int restoredRun = 0; // a restore: the run whose saved state it put back
    QString folder;      // the record's folder

    QString aLevelSnapshot() const;
    // What the history lists as the outcome: a restore says which run it undid.
    QString outcomeText() const;

    static QString running() { return QStringLiteral("実行中"); }
    static QString completed() { return QStringLiteral("完了"); }
    static QString stopped() { return QStringLiteral("中断"); }
    static QString failed() { return QStringLiteral("エラー"); }
};

// The records of the runs made from one start-up directory.
class RunHistory {
public:
    // The newest records kept; older ones go after a successful run.
    static constexpr int kKept = 20;

    explicit RunHistory(const QString& startDir);
    QString folder() const { return folder_; }

    // Newest first. A record whose description cannot be read is passed over.
    QList<RunRecord> records() const;
    std::optional<RunRecord> find(int number) const;

    // Starts a record: saves the A level's file and the Bumon table of each
    // B level given (folders without a data file or without Bumon are passed
    // over; a folder given twice or the A level's own is saved once). Throws
    // UserError, leaving nothing behind, when something cannot be saved.
    RunRecord begin(RunRecord::Kind kind, const QString& aLevel, const QStringList& bLevels,
                    int busyTimeoutMs);
    // Ends a record with its outcome.
    void finish(RunRecord& record, const QString& outcome, const QStringList& merged = {});
    // Removes a record whose run changed nothing.
    void discard(const RunRecord& record);
    // Removes all but the newest kKept records.
    void prune();

private:
    void write(const RunRecord& record) const;

    QString folder_;
};

// Puts the A level and the Bumon tables of run `number`'s B levels back as they
// were before that run, each file in one transaction, after saving their
// current state as a record of its own (so that a restore can be undone). It
// takes the run lock of `workFolder`. Throws UserError, with nothing changed,
// when the run is unknown, its saved files are missing or damaged, a folder has
// moved, a file is in use or another run holds the lock. Returns the record of
// the restore.
RunRecord restoreRun(RunHistory& history, int number, const QString& workFolder, int busyTimeoutMs);

} // namespace marubo
