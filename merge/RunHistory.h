#pragma once

#include "RunRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace marubo {

// The records of the runs and restores made from one start-up directory, in
// its folder "Backup": one folder per record, named by its number.
class RunHistory {
public:
    // The newest records kept, whatever their outcome; older ones go after
    // every run and restore.
    static constexpr int kKept = 20;

    explicit RunHistory(const QString& startDir);
    QString folder() const { return folder_; }

    // The space left on the disk of the records; a test may stand in for it.
    std::function<qint64()> freeBytes;

    // Newest first. Only folders of their own with a description that can be
    // read are records; links and anything else are passed over.
    QList<RunRecord> records() const;
    std::optional<RunRecord> find(int number) const;

    // Starts the record of a merge run: saves the A level's file and the Bumon
    // table of each B level given (folders without a data file or without
    // Bumon are passed over; a folder given twice or the A level's own is
    // saved once). Throws UserError, leaving nothing behind, when something
    // cannot be saved, also when the disk has too little space for it.
    RunRecord begin(const QString& aLevel, const QStringList& bLevels, int busyTimeoutMs);
    // A record's number and folder (made now), nothing saved in it yet.
    RunRecord create(RunRecord::Kind kind, const QString& aLevel);
    // Refuses, with UserError, a record that needs more than the disk has left.
    void checkSpace(qint64 needed) const;
    // Writes a record's description.
    void write(const RunRecord& record) const;
    // Notes the departments merged so far, so that a run that is killed still
    // says what it did.
    void noteMerged(RunRecord& record, const QStringList& merged);
    // Ends a record with its outcome.
    void finish(RunRecord& record, const QString& outcome, const QStringList& merged = {});
    // Removes a record whose run changed nothing.
    void discard(const RunRecord& record);
    // Removes all but the newest kKept records, never following a link.
    void prune();

    // After a run or restore was killed, with the start-up directory's lock
    // held: a record left "running" is marked stopped, and a folder left
    // without a description (saving was cut short) is removed. Folders of a
    // restore still to be completed stay. Returns the numbers marked stopped.
    QList<int> tidyInterrupted();
    // Folders of restores that were interrupted, oldest first.
    QStringList interruptedRestores() const;
    static QString journalName() { return QStringLiteral("journal.json"); }

private:
    QStringList recordFolders() const;

    QString folder_;
};

} // namespace marubo
