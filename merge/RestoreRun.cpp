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

constexpr qint64 kSpaceMargin = 1 << 20;
const QString kNothingChanged = QStringLiteral("元に戻せませんでした。何も変更していません。\n");

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct Staged {
    QString aLevel;
    QString bumon;
};

// The record's copies, checked against their digests and expanded into
// `folder` for the restore to write from.
Staged stage(const RunRecord& run, const QString& folder) {
    Staged staged{QDir(folder).filePath(QStringLiteral("staged-A.sqlite")),
                  QDir(folder).filePath(QStringLiteral("staged-Bumon.sqlite"))};
    const QString brokenA = QStringLiteral("%1 回目の記録に保存したA階層「%2」のデータが"
                                           "見つからないか壊れているため、元に戻せません。")
                                .arg(run.number)
                                .arg(native(run.aLevel));
    store::expandStoredFile(checkedStoredFile(run, RunRecord::aLevelFileName(), brokenA),
                            staged.aLevel, brokenA);
    try {
        store::SqliteDb db(staged.aLevel, false, 0);
        store::SqliteStatement check(db, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.column(0).toString() != u"ok")
            throw UserError(brokenA);
    } catch (const store::EngineError&) {
        throw UserError(brokenA);
    }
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
    for (const QString& file : {staged.aLevel, staged.bumon}) {
        store::removeFile(file);
        store::removeFile(file + QStringLiteral("-journal"));
    }
}

// A run's record as it can be put back, or the reason why not.
void checkRestorable(const RunRecord& run) {
    if (run.format < RunRecord::kFormat)
        throw UserError(QStringLiteral("%1 回目の記録は以前の版で作られたもので、保存したデータが"
                                       "記録を取った時のものか確かめられないため、元に戻せません。")
                            .arg(run.number));
    if (run.aLevelDamaged)
        throw UserError(QStringLiteral("%1 回目の記録のA階層は、壊れていたファイルをそのまま"
                                       "残したもの（「%2」）なので、元に戻せません。")
                            .arg(run.number)
                            .arg(native(QDir(run.folder).filePath(RunRecord::damagedFileName()))));
}

// The undo record starts as the run's B levels, each saved under its own table.
void nameSavedTables(const RunRecord& run, RunRecord& undo) {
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

void writeJournal(const RunRecord& undo, int source, const QList<qint64>& counters) {
    QJsonArray numbers;
    for (const qint64 counter : counters)
        numbers.append(counter);
    const QJsonObject journal{{"undo", undo.toJson()}, {"source", source}, {"counters", numbers}};
    store::writeFileAtomically(journalPath(undo.folder), QJsonDocument(journal).toJson());
}

// The restore's record is written complete, then its journal goes.
void finishRestore(RunHistory& history, RunRecord& undo, const Staged& staged,
                   const QString& outcome) {
    removeStaged(staged);
    history.finish(undo, outcome);
    store::removeFile(journalPath(undo.folder));
    store::syncFolder(undo.folder);
}

QString restoreName(int number) {
    return QStringLiteral("元に戻す処理（%1 回目の前に戻す）").arg(number);
}

// Completes the interrupted restore whose record is being made in `folder`.
QString completeRestore(RunHistory& history, RunLocks& locks, const QString& folder,
                        int busyTimeoutMs) {
    QFile file(store::regularFileIn(folder, RunHistory::journalName()));
    std::optional<RunRecord> undo;
    QJsonObject journal;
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

    const auto stop = [&](const QString& why) {
        finishRestore(history, *undo, staged, RunRecord::stopped());
        return QStringLiteral("前回途中で終わった%1は、%2ため、続きを行いませんでした。"
                              "戻った途中の状態のデータがあります。%3 回目の記録で、"
                              "その処理の前の状態に戻せます。")
            .arg(restoreName(source), why)
            .arg(undo->number);
    };
    const std::optional<RunRecord> run = history.find(source);
    if (!run)
        return stop(QStringLiteral("%1 回目の記録が見つからない").arg(source));
    if (QString refusal = locks.acquireALevel(run->aLevel); !refusal.isEmpty())
        throw UserError(QStringLiteral("前回途中で終わった%1を最後まで行えないため、"
                                       "ほかの処理を始めません。\n")
                            .arg(restoreName(source)) +
                        refusal);
    try {
        stage(*run, folder);
    } catch (const UserError& error) {
        return stop(QStringLiteral("記録が読めない（%1）").arg(error.message()));
    }
    std::optional<RestoreTargets> targets;
    try {
        targets.emplace(*run, staged.aLevel, staged.bumon, busyTimeoutMs);
    } catch (const UserError& error) {
        throw UserError(QStringLiteral("前回途中で終わった%1を最後まで行えないため、"
                                       "ほかの処理を始めません。\n")
                            .arg(restoreName(source)) +
                        error.message());
    }
    const QList<RestoreTargets::State> states = targets->states(counters);
    QStringList changed = targets->problems();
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
        targets.reset();
        return stop(changed.join(QStringLiteral("、")));
    }
    QList<bool> write;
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
    for (const QString& folder : history.interruptedRestores())
        notes << completeRestore(history, locks, folder, busyTimeoutMs);
    for (const int number : history.tidyInterrupted())
        notes << QStringLiteral("%1 回目の集計は途中で終わっていたため、記録を「中断」としました。")
                     .arg(number);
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
        return {error.message()};
    }
}

RunRecord restoreRun(RunHistory& history, int number, const QString& workFolder, int busyTimeoutMs,
                     const std::function<void(const QString&)>& note) {
    RunLocks locks(workFolder, RunLock::restoreAction());
    if (const QString refusal = locks.acquireStartFolder(); !refusal.isEmpty())
        throw UserError(refusal);
    for (const QString& text : completeInterruptedWork(history, locks, busyTimeoutMs))
        if (note)
            note(text);
    const std::optional<RunRecord> found = history.find(number);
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
        if (!targets->problems().isEmpty())
            throw UserError(targets->problems().first());
        nameSavedTables(run, undo);
        targets->saveCurrentState(undo, busyTimeoutMs);
        writeJournal(undo, number, targets->changeCounters());
        targets->apply(QList<bool>(run.bLevels.size() + 1, true));
    } catch (const std::exception& error) {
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
    history.prune();
    return undo;
}

} // namespace marubo
