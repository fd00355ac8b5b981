/*
 * Puts data files back to their state in an earlier run's record, and completes or backs out a
 * restore that was interrupted. restoreRun first locks the work folder, resolves any interrupted
 * restores, checks the record and locks its A level. It then creates a new record, expands the old
 * record's copies into that record's folder, saves the present state into the new record, writes a
 * journal and applies the copies through RestoreTargets. The journal holds the new record, the
 * source run's number, each file's change counter and the A level's schema cookie. finishRestore
 * removes the journal last, so a journal that is left behind marks a restore that completeRestore
 * must resume or undo.
 */
#include "RestoreRun.h"

#include "RecordFiles.h"
#include "RestoreTargets.h"
#include "store/Compressed.h"
#include "store/EngineError.h"
#include "store/OwnFiles.h"
#include "util/UserError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

namespace marubo {

namespace {

// Extra free space required beyond the two copies of the A level.
constexpr qint64 kSpaceMargin = 1 << 20;
// Prefix for failures that happen before any data file has been written.
const QString kNothingChanged = QStringLiteral("元に戻せませんでした。何も変更していません。\n");

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Both paths are set even without B levels; in that case the Bumon file is simply not created.
struct Staged {
    QString aLevel;
    QString bumon;
};

// The record's copies, checked against their digests and expanded into
// `folder` for the restore to write from.
Staged stage(const RunRecord& run, const QString& folder) {
    // completeRestore rebuilds these same names, so the two places must stay in step.
    Staged staged{QDir(folder).filePath(QStringLiteral("staged-A.sqlite")),
                  QDir(folder).filePath(QStringLiteral("staged-Bumon.sqlite"))};
    const QString brokenA = QStringLiteral("%1 回目の記録に保存したA階層「%2」のデータが"
                                           "見つからないか壊れているため、元に戻せません。")
                                .arg(run.number)
                                .arg(native(run.aLevel));
    // The digest is checked before expanding, so a copy that no longer matches its digest is never
    // staged.
    store::expandStoredFile(checkedStoredFile(run, RunRecord::aLevelFileName(), brokenA),
                            staged.aLevel, brokenA);
    try {
        // The copy counts as broken unless the first row reads ok; an engine error while opening
        // or stepping also counts as broken. The database closes at the end of this block, before
        // RestoreTargets opens the file.
        store::SqliteDb db(staged.aLevel, false, 0);
        store::SqliteStatement check(db, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.column(0).toString() != u"ok")
            throw UserError(brokenA);
    } catch (const store::EngineError&) {
        throw UserError(brokenA);
    }
    // The Bumon copy exists only for records with B levels, matching saveBumonTables, which stores
    // nothing when it has no sources.
    if (!run.bLevels.isEmpty()) {
        const QString brokenB = QStringLiteral("%1 回目の記録に保存したB階層の部門の表が"
                                               "見つからないか壊れているため、元に戻せません。")
                                    .arg(run.number);
        store::expandStoredFile(checkedStoredFile(run, RunRecord::bumonFileName(), brokenB),
                                staged.bumon, brokenB);
    }
    return staged;
}

void removeStaged(const Staged& staged) {
    // Removes each staged copy together with its journal, so that neither is left in the record's
    // folder.
    for (const QString& file : {staged.aLevel, staged.bumon}) {
        store::removeFile(file);
        store::removeFile(file + QStringLiteral("-journal"));
    }
}

// A run's record as it can be put back, or the reason why not.
void checkRestorable(const RunRecord& run) {
    // Records in an older format are refused, whatever their files hold.
    if (run.format < RunRecord::kFormat)
        throw UserError(QStringLiteral("%1 回目の記録は以前の版で作られたもので、保存したデータが"
                                       "記録を取った時のものか確かめられないため、元に戻せません。")
                            .arg(run.number));
    // A damaged A level was kept as raw bytes rather than as a stored copy, so there is nothing to
    // expand.
    if (run.aLevelDamaged)
        throw UserError(QStringLiteral("%1 回目の記録のA階層は、壊れていたファイルをそのまま"
                                       "残したもの（「%2」）なので、元に戻せません。")
                            .arg(run.number)
                            .arg(native(QDir(run.folder).filePath(RunRecord::damagedFileName()))));
}

// The undo record starts as the run's B levels, each saved under its own table.
void nameSavedTables(const RunRecord& run, RunRecord& undo) {
    // Tables are named by position with two digits: B01, B02 and so on, the tenth being B10. The
    // file field is left empty here.
    undo.bLevels.clear();
    for (const RunRecord::SavedBumon& saved : run.bLevels)
        undo.bLevels << RunRecord::SavedBumon{
            saved.folder,
            {},
            QStringLiteral("B%1").arg(undo.bLevels.size() + 1, 2, 10, QChar(u'0')),
            saved.identity};
}

QString journalPath(const QString& folder) {
    return QDir(folder).filePath(RunHistory::journalName());
}

void writeJournal(const RunRecord& undo, int source, const QList<qint64>& counters,
                  qint64 aSchema) {
    QJsonArray numbers;
    for (const qint64 counter : counters)
        numbers.append(counter);
    const QJsonObject journal{
        {"undo", undo.toJson()}, {"source", source}, {"counters", numbers}, {"aSchema", aSchema}};
    // Called before any target is applied, so an interruption during apply always leaves a journal
    // to resume from.
    store::writeFileAtomically(journalPath(undo.folder), QJsonDocument(journal).toJson());
}

// The restore's record is written complete, then its journal goes.
void finishRestore(RunHistory& history, RunRecord& undo, const Staged& staged,
                   const QString& outcome) {
    // The journal is removed only after the record is finished, so an interruption at any earlier
    // point leaves the restore to completeRestore. The folder is synced afterwards.
    removeStaged(staged);
    history.finish(undo, outcome);
    store::removeFile(journalPath(undo.folder));
    store::syncFolder(undo.folder);
}

QString restoreName(int number) {
    return QStringLiteral("元に戻す処理（%1 回目の前に戻す）").arg(number);
}

// Unknown means a file may or may not have been written by the interrupted restore.
enum class Written { No, Yes, Unknown };

// Which files an interrupted restore had written. It commits them in order
// (the A level, then the B levels), so that they are a leading part of that
// order; a page copy raises the A level's schema cookie, a change of rows
// does not. A file changed by someone else is known only from its neighbours.
QList<Written> writtenFiles(const QList<RestoreTargets::State>& states, qint64 aSchema,
                            qint64 aSchemaBefore) {
    QList<Written> written;
    // Before means the file is untouched and Changed means someone else altered it; any other
    // state means the restore's write is there.
    for (const RestoreTargets::State state : states)
        written << (state == RestoreTargets::State::Before    ? Written::No
                    : state == RestoreTargets::State::Changed ? Written::Unknown
                                                              : Written::Yes);
    // If a changed A level kept its schema cookie, only its rows changed, which a page copy would
    // not leave, so the restore did not write it. A negative cookie on either side skips this
    // rule.
    if (!written.isEmpty() && written[0] == Written::Unknown && aSchema >= 0 &&
        aSchema == aSchemaBefore)
        written[0] = Written::No;
    // Follows the commit order: a No earlier in the list means this file was never written, and a
    // Yes later means it was. For example, [No, Unknown] becomes [No, No] and [Unknown, Yes]
    // becomes [Yes, Yes], while [Yes, Unknown, No] stays unresolved.
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written[i] != Written::Unknown)
            continue;
        if (written.mid(0, i).contains(Written::No))
            written[i] = Written::No;
        else if (written.mid(i + 1).contains(Written::Yes))
            written[i] = Written::Yes; // and changed since
    }
    return written;
}

// Puts back the files marked written, from the restore's own record of their
// state before it, as long as each still holds what the restore wrote (its
// change counter `now`, taken with the check). Empty when done, else why not.
QString undoWrites(RunHistory& history, RunRecord& undo, const QList<Written>& written,
                   const QList<qint64>& now, int busyTimeoutMs) {
    const QString cannot = QStringLiteral("その処理の前の状態にも戻せない（%1）");
    // When the state before the restore had a damaged A level, the undo record holds no stored
    // copy of it to expand.
    if (undo.aLevelDamaged)
        return cannot.arg(QStringLiteral("処理の前のA階層は壊れていました"));
    Staged staged;
    try {
        // Expands the undo record's own copies of the state before the restore into that record's
        // folder.
        staged = stage(undo, undo.folder);
        RestoreTargets back(undo, staged.aLevel, staged.bumon, busyTimeoutMs);
        if (!back.problems().isEmpty())
            throw UserError(back.problems().first());
        const QList<qint64> counters = back.changeCounters();
        QList<bool> write;
        for (qsizetype i = 0; i < written.size(); ++i) {
            write << (written[i] == Written::Yes);
            // A file marked Yes whose counter has moved since `now` was taken was written after
            // the check, so nothing is applied. value() gives 0 for a missing index.
            if (write.last() && counters.value(i) != now.value(i))
                throw UserError(QStringLiteral("確かめた後でデータが変更されました"));
        }
        // Only the files that the interrupted restore wrote are put back; the others still hold
        // the state before it.
        back.apply(write);
    } catch (const std::exception& error) {
        removeStaged(staged);
        return cannot.arg(failureText(error));
    }
    finishRestore(history, undo, staged, RunRecord::undone());
    return {};
}

// Completes the interrupted restore whose record is being made in `folder`.
QString completeRestore(RunHistory& history, RunLocks& locks, const QString& folder,
                        int busyTimeoutMs) {
    QFile file(store::regularFileIn(folder, RunHistory::journalName()));
    std::optional<RunRecord> undo;
    QJsonObject journal;
    // The journal is read only when it is a regular file smaller than 1 << 20 bytes. Otherwise, or
    // if the undo record does not parse, nothing is changed and only a message is returned.
    if (!file.fileName().isEmpty() && file.size() < (1 << 20) && file.open(QIODevice::ReadOnly)) {
        journal = QJsonDocument::fromJson(file.readAll()).object();
        undo = RunRecord::fromJson(journal.value("undo").toObject(), folder);
    }
    if (!undo)
        return QStringLiteral(
                   "途中で終わった元に戻す処理の記録「%1」が読めないため、続きを行えません。")
            .arg(native(file.fileName().isEmpty() ? folder : file.fileName()));
    const int source = journal.value("source").toInt();
    QList<qint64> counters;
    for (const QJsonValue& value : journal.value("counters").toArray())
        counters << value.toInteger();
    const Staged staged{QDir(folder).filePath(QStringLiteral("staged-A.sqlite")),
                        QDir(folder).filePath(QStringLiteral("staged-Bumon.sqlite"))};

    // Finishes the restore as stopped, which removes its journal, and tells the user that the undo
    // record can return to the state before it.
    const auto stop = [&](const QString& why) {
        finishRestore(history, *undo, staged, RunRecord::stopped());
        return QStringLiteral("前回途中で終わった%1は、%2ため、続きを行いませんでした。"
                              "戻った途中の状態のデータがあるかもしれません。%3 回目の記録で、"
                              "その処理の前の状態に戻せます。")
            .arg(restoreName(source), why)
            .arg(undo->number);
    };
    const std::optional<RunRecord> run = history.find(source);
    // A missing source record stops the restore without touching any data file.
    if (!run)
        return stop(QStringLiteral("%1 回目の記録が見つからない").arg(source));
    // A failed lock throws instead of stopping, so callers start nothing else while this restore
    // is unfinished.
    if (QString refusal = locks.acquireALevel(run->aLevel); !refusal.isEmpty())
        throw UserError(QStringLiteral("前回途中で終わった%1を最後まで行えないため、"
                                       "ほかの処理を始めません。\n")
                            .arg(restoreName(source)) +
                        refusal);
    try {
        // Expands the source record's copies into this folder under the same names as `staged`;
        // the returned paths are not needed.
        stage(*run, folder);
    } catch (const UserError& error) {
        return stop(QStringLiteral("記録が読めない（%1）").arg(error.message()));
    }
    std::optional<RestoreTargets> targets;
    try {
        // Like a failed lock, a failure here throws instead of stopping the restore.
        targets.emplace(*run, staged.aLevel, staged.bumon, busyTimeoutMs);
    } catch (const UserError& error) {
        throw UserError(QStringLiteral("前回途中で終わった%1を最後まで行えないため、"
                                       "ほかの処理を始めません。\n")
                            .arg(restoreName(source)) +
                        error.message());
    }
    // Defaults to -1 when the journal has no cookie, which turns off the schema rule in
    // writtenFiles.
    const qint64 aSchemaBefore = journal.value("aSchema").toInteger(-1);
    const QList<RestoreTargets::State> states = targets->states(counters, aSchemaBefore);
    // Problems reported by the targets come first. A changed file is added only when there are
    // none, so at most one file is named this way.
    QStringList changed = targets->problems();
    // File names in the same order as states: the A level's tables.sqlite first, then each B
    // level's.
    const QStringList names = [&] {
        QStringList files{native(QDir(run->aLevel).filePath(QStringLiteral("tables.sqlite")))};
        for (const RunRecord::SavedBumon& b : run->bLevels)
            files << native(QDir(b.folder).filePath(QStringLiteral("tables.sqlite")));
        return files;
    }();
    for (qsizetype i = 0; i < states.size(); ++i)
        if (states[i] == RestoreTargets::State::Changed && changed.isEmpty())
            changed << QStringLiteral("データ「%1」がその後で変更された").arg(names.value(i));
    if (!changed.isEmpty()) {
        // Taken before the targets are released, because undoWrites opens the files again.
        const QList<Written> written =
            writtenFiles(states, targets->aSchemaCookie(), aSchemaBefore);
        const QList<qint64> now = targets->changeCounters();
        targets.reset();
        removeStaged(staged);
        const QString why = changed.join(QStringLiteral("、"));
        QStringList writtenNames, lostNames, changedNames;
        for (qsizetype i = 0; i < written.size(); ++i) {
            const bool changedSince = states[i] == RestoreTargets::State::Changed;
            if (changedSince)
                changedNames << QStringLiteral("「%1」").arg(names.value(i));
            // Written and changed since, or perhaps written: it cannot be put back.
            if (written[i] == Written::Unknown || (written[i] == Written::Yes && changedSince))
                lostNames << QStringLiteral("「%1」").arg(names.value(i));
            else if (written[i] == Written::Yes)
                writtenNames << QStringLiteral("「%1」").arg(names.value(i));
        }
        // Nothing of the restore reached any file, so its record is discarded and the data is left
        // as it was.
        if (writtenNames.isEmpty() && lostNames.isEmpty()) {
            history.discard(*undo);
            return QStringLiteral("前回途中で終わった%1は、%2ため、続きを行いませんでした。"
                                  "その処理はまだ何も書き換えていなかったため、"
                                  "データはそのままです。")
                .arg(restoreName(source), why);
        }
        // Every written file still holds exactly what the restore wrote, so undoWrites can put
        // each one back from the undo record.
        if (lostNames.isEmpty()) {
            const QString refusal = undoWrites(history, *undo, written, now, busyTimeoutMs);
            if (refusal.isEmpty())
                return QStringLiteral("前回途中で終わった%1は、%2ため、続きを行わず、その処理が"
                                      "書き換えたデータ%3を処理の前の状態に戻しました"
                                      "（%4 回目に「%5」として記録しました）。"
                                      "ほかのプログラムによる変更はそのまま残っています。")
                    .arg(restoreName(source), why, writtenNames.join(QStringLiteral("、")))
                    .arg(undo->number)
                    .arg(RunRecord::undone());
            // A refused undo is added to the reasons, and the code falls through to stopping the
            // restore.
            changed << refusal;
        }
        // The undo record is kept, so the user can still return to the state before the restore,
        // at the cost of later changes to the changed files.
        finishRestore(history, *undo, staged, RunRecord::stopped());
        QString text = QStringLiteral("前回途中で終わった%1は、%2ため、続きも取り消しも"
                                      "行いませんでした。")
                           .arg(restoreName(source), changed.join(QStringLiteral("、")));
        if (!writtenNames.isEmpty())
            text += QStringLiteral("データ%1は、その処理で戻った状態のままです。")
                        .arg(writtenNames.join(QStringLiteral("、")));
        if (!lostNames.isEmpty())
            text += QStringLiteral("データ%1は、その処理が書き換えた後でほかのプログラムが"
                                   "変更したか、書き換えたかどうか確かめられません。")
                        .arg(lostNames.join(QStringLiteral("、")));
        return text + QStringLiteral("%1 回目の記録で、その処理の前の状態に戻せますが、"
                                     "そうするとデータ%2への、中断の後の変更も失われます。")
                          .arg(undo->number)
                          .arg(changedNames.join(QStringLiteral("、")));
    }
    QList<bool> write;
    // Nobody else changed anything, so files still in the Before or Unshortened state are written;
    // the rest already hold the restored data.
    for (const RestoreTargets::State state : states)
        write << (state == RestoreTargets::State::Before ||
                  state == RestoreTargets::State::Unshortened);
    targets->apply(write);
    finishRestore(history, *undo, staged, RunRecord::completed());
    targets.reset();
    return QStringLiteral("前回途中で終わった%1を最後まで行いました（%2 回目として記録しました）。")
        .arg(restoreName(source))
        .arg(undo->number);
}

} // namespace

QStringList completeInterruptedWork(RunHistory& history, RunLocks& locks, int busyTimeoutMs) {
    QStringList notes;
    // Interrupted restores are resolved before interrupted runs are tidied.
    for (const QString& folder : history.interruptedRestores())
        notes << completeRestore(history, locks, folder, busyTimeoutMs);
    for (const int number : history.tidyInterrupted())
        notes << QStringLiteral("%1 回目の集計は途中で終わっていたため、記録を「中断」としました。")
                     .arg(number);
    // Pruning runs only when some interrupted work was found.
    if (!notes.isEmpty())
        history.prune();
    return notes;
}

QStringList completeInterruptedWork(const QString& workFolder, int busyTimeoutMs) {
    RunLocks locks(workFolder, RunLock::restoreAction());
    if (!locks.acquireStartFolder().isEmpty())
        return {}; // a run in progress holds the records: it completes them itself
    RunHistory history(locks.startFolder());
    try {
        return completeInterruptedWork(history, locks, busyTimeoutMs);
    } catch (const UserError& error) {
        // Here a restore that cannot be finished becomes a note, whereas restoreRun lets the same
        // error propagate.
        return {error.message()};
    }
}

RunRecord restoreRun(RunHistory& history, int number, const QString& workFolder, int busyTimeoutMs,
                     const std::function<void(const QString&)>& note) {
    RunLocks locks(workFolder, RunLock::restoreAction());
    if (const QString refusal = locks.acquireStartFolder(); !refusal.isEmpty())
        throw UserError(refusal);
    // An error while finishing an earlier restore propagates, so a new restore never starts on top
    // of an unfinished one.
    for (const QString& text : completeInterruptedWork(history, locks, busyTimeoutMs))
        if (note)
            note(text);
    const std::optional<RunRecord> found = history.find(number);
    // A folder named after the number that yields no record means the record is unreadable, not
    // missing.
    if (!found && store::isRealFolder(QDir(history.folder()).filePath(QString::number(number))))
        throw UserError(QStringLiteral("%1 回目の実行の記録は、読めないか書き換えられているため、"
                                       "元に戻せません。")
                            .arg(number));
    if (!found)
        throw UserError(QStringLiteral("%1 回目の実行の記録はありません。").arg(number));
    const RunRecord& run = *found;
    checkRestorable(run);
    if (const QString refusal = locks.acquireALevel(run.aLevel); !refusal.isEmpty())
        throw UserError(refusal);

    RunRecord undo;
    try {
        // The expanded copy of the A level and the present state's copy.
        history.checkSpace(2 * run.aLevelSize + kSpaceMargin);
        undo = history.create(RunRecord::Kind::Restore, run.aLevel);
    } catch (const UserError& error) {
        throw UserError(kNothingChanged + error.message());
    }
    undo.restoredRun = number;
    Staged staged;
    std::optional<RestoreTargets> targets;
    try {
        staged = stage(run, undo.folder);
        targets.emplace(run, staged.aLevel, staged.bumon, busyTimeoutMs);
        // Only the first problem is reported.
        if (!targets->problems().isEmpty())
            throw UserError(targets->problems().first());
        // Runs before saveCurrentState and writeJournal, which both receive undo with these B
        // levels.
        nameSavedTables(run, undo);
        targets->saveCurrentState(undo, busyTimeoutMs);
        writeJournal(undo, number, targets->changeCounters(), targets->aSchemaCookie());
        // One flag per file, the A level and then each B level, all set to write.
        targets->apply(QList<bool>(run.bLevels.size() + 1, true));
    } catch (const std::exception& error) {
        // changedAnything decides whether the restore can be dropped, or must be left with its
        // journal for completeInterruptedWork to finish.
        const bool changed = targets && targets->changedAnything();
        targets.reset(); // lets go of the files; what was not committed is rolled back
        if (!changed) {
            history.discard(undo);
            throw UserError(kNothingChanged + failureText(error));
        }
        throw UserError(QStringLiteral("元に戻す処理が途中で止まりました。次に集計、元に戻す、"
                                       "記録の一覧の表示、またはこのプログラムの起動をしたときに、"
                                       "最後まで行います。\n") +
                        failureText(error));
    }
    finishRestore(history, undo, staged, RunRecord::completed());
    targets.reset();
    // Pruning comes only after the new record is finished.
    history.prune();
    return undo;
}

} // namespace marubo
