#include "RunHistory.h"

#include "DepartmentList.h"
#include "RunLock.h"
#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/FileBackup.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <vector>

namespace marubo {

namespace {

const QString kManifest = QStringLiteral("manifest.json");
const QString kALevelFile = QStringLiteral("A.sqlite");

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QJsonObject toJson(const RunRecord& record) {
    QJsonArray bLevels;
    for (const RunRecord::SavedBumon& saved : record.bLevels)
        bLevels.append(QJsonObject{{"folder", saved.folder}, {"file", saved.file}});
    return QJsonObject{
        {"number", record.number},
        {"kind", record.kind == RunRecord::Kind::Merge ? "merge" : "restore"},
        {"started", record.started.toString(Qt::ISODate)},
        {"ended", record.ended.isValid() ? record.ended.toString(Qt::ISODate) : QString()},
        {"aLevel", record.aLevel},
        {"bLevels", bLevels},
        {"outcome", record.outcome},
        {"merged", QJsonArray::fromStringList(record.merged)},
        {"restoredRun", record.restoredRun},
    };
}

std::optional<RunRecord> fromJson(const QJsonObject& json, const QString& folder) {
    RunRecord record;
    record.number = json.value("number").toInt();
    if (record.number <= 0)
        return std::nullopt;
    record.kind = json.value("kind").toString() == u"restore" ? RunRecord::Kind::Restore
                                                              : RunRecord::Kind::Merge;
    record.started = QDateTime::fromString(json.value("started").toString(), Qt::ISODate);
    record.ended = QDateTime::fromString(json.value("ended").toString(), Qt::ISODate);
    record.aLevel = json.value("aLevel").toString();
    for (const QJsonValue& value : json.value("bLevels").toArray())
        record.bLevels << RunRecord::SavedBumon{value.toObject().value("folder").toString(),
                                                value.toObject().value("file").toString()};
    record.outcome = json.value("outcome").toString();
    for (const QJsonValue& value : json.value("merged").toArray())
        record.merged << value.toString();
    record.restoredRun = json.value("restoredRun").toInt();
    record.folder = folder;
    return record;
}

UserError cannotSave(const QString& reason) {
    return UserError(QStringLiteral("集計前の状態を保存できないため、処理を始めません。\n") +
                     reason);
}

// A saved file must be there and whole before anything is put back from it.
void checkSaved(const RunRecord& record, const QString& file) {
    const QString broken = QStringLiteral("%1 回目の記録の保存データ「%2」が見つからないか"
                                          "壊れているため、元に戻せません。")
                               .arg(record.number)
                               .arg(native(file));
    if (!QFileInfo(file).isFile())
        throw UserError(broken);
    try {
        store::SqliteDb db(file, false, 0);
        store::SqliteStatement check(db, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.column(0).toString() != u"ok")
            throw UserError(broken);
    } catch (const store::EngineError&) {
        throw UserError(broken);
    }
}

void checkFolder(const RunRecord& record, const QString& folder, const QString& what) {
    if (!QFileInfo::exists(store::tablesFilePath(folder)))
        throw UserError(QStringLiteral("%1のフォルダ「%2」にデータが見つかりません。"
                                       "%3 回目の記録を取った後に移動されたか削除されたため、"
                                       "元に戻せません。")
                            .arg(what, native(folder))
                            .arg(record.number));
}

} // namespace

QString RunRecord::aLevelSnapshot() const {
    return QDir(folder).filePath(kALevelFile);
}

QString RunRecord::outcomeText() const {
    if (kind == Kind::Restore)
        return QStringLiteral("%1 回目の前に戻す：%2").arg(restoredRun).arg(outcome);
    return outcome;
}

RunHistory::RunHistory(const QString& startDir)
    : folder_(QDir(startDir).filePath(QStringLiteral("Backup"))) {}

QList<RunRecord> RunHistory::records() const {
    QList<RunRecord> records;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile manifest(QDir(dir.filePath(name)).filePath(kManifest));
        if (!manifest.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument json = QJsonDocument::fromJson(manifest.readAll());
        if (const auto record = fromJson(json.object(), dir.filePath(name)))
            records << *record;
    }
    std::sort(records.begin(), records.end(),
              [](const RunRecord& a, const RunRecord& b) { return a.number > b.number; });
    return records;
}

std::optional<RunRecord> RunHistory::find(int number) const {
    for (const RunRecord& record : records())
        if (record.number == number)
            return record;
    return std::nullopt;
}

void RunHistory::write(const RunRecord& record) const {
    QSaveFile file(QDir(record.folder).filePath(kManifest));
    const QByteArray text = QJsonDocument(toJson(record)).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw UserError(QStringLiteral("実行の記録「%1」を書き込めません。"
                                       "フォルダの場所と書き込み権限を確認してください。")
                            .arg(native(file.fileName())));
}

RunRecord RunHistory::begin(RunRecord::Kind kind, const QString& aLevel, const QStringList& bLevels,
                            int busyTimeoutMs) {
    RunRecord record;
    record.kind = kind;
    record.started = QDateTime::currentDateTime();
    record.aLevel = absoluteFolder(aLevel);
    record.outcome = RunRecord::running();
    const QList<RunRecord> earlier = records();
    record.number = earlier.isEmpty() ? 1 : earlier.first().number + 1;
    // Folders left by a record that could not be described are not reused.
    while (QFileInfo::exists(QDir(folder_).filePath(QString::number(record.number))))
        ++record.number;
    record.folder = QDir(folder_).filePath(QString::number(record.number));
    if (!QDir().mkpath(record.folder))
        throw cannotSave(QStringLiteral("フォルダ「%1」を作れません。"
                                        "起動フォルダの場所と書き込み権限を確認してください。")
                             .arg(native(record.folder)));
    try {
        store::backupFile(store::tablesFilePath(record.aLevel), record.aLevelSnapshot(),
                          busyTimeoutMs);
        QStringList saved{record.aLevel};
        for (const QString& bLevel : bLevels) {
            const QString folder = absoluteFolder(bLevel);
            const QString file = store::tablesFilePath(folder);
            if (!QFileInfo::exists(file) ||
                std::any_of(saved.begin(), saved.end(),
                            [&](const QString& other) { return sameFolder(folder, other); }))
                continue;
            const QString name = QStringLiteral("Bumon-%1.sqlite")
                                     .arg(record.bLevels.size() + 1, 2, 10, QChar(u'0'));
            try {
                store::copyTable(file, QStringLiteral("Bumon"), QDir(record.folder).filePath(name),
                                 busyTimeoutMs);
            } catch (const store::EngineError& error) {
                if (error.kind() == store::EngineError::Kind::NotFound)
                    continue; // no Bumon: a run cannot change it either
                throw;
            }
            saved << folder;
            record.bLevels << RunRecord::SavedBumon{folder, name};
        }
        write(record);
    } catch (const std::exception& error) {
        QDir(record.folder).removeRecursively();
        throw cannotSave(failureText(error));
    }
    return record;
}

void RunHistory::finish(RunRecord& record, const QString& outcome, const QStringList& merged) {
    record.ended = QDateTime::currentDateTime();
    record.outcome = outcome;
    record.merged = merged;
    write(record);
}

void RunHistory::discard(const RunRecord& record) {
    QDir(record.folder).removeRecursively();
}

void RunHistory::prune() {
    const QList<RunRecord> all = records();
    for (qsizetype i = kKept; i < all.size(); ++i)
        QDir(all[i].folder).removeRecursively();
}

RunRecord restoreRun(RunHistory& history, int number, const QString& workFolder,
                     int busyTimeoutMs) {
    RunLock lock(workFolder);
    if (const QString refusal = lock.acquire(); !refusal.isEmpty())
        throw UserError(refusal);
    const std::optional<RunRecord> found = history.find(number);
    if (!found)
        throw UserError(QStringLiteral("%1 回目の実行の記録はありません。").arg(number));
    const RunRecord& run = *found;
    checkSaved(run, run.aLevelSnapshot());
    checkFolder(run, run.aLevel, QStringLiteral("A階層"));
    QStringList bLevels;
    for (const RunRecord::SavedBumon& saved : run.bLevels) {
        checkSaved(run, QDir(run.folder).filePath(saved.file));
        checkFolder(run, saved.folder, QStringLiteral("B階層"));
        bLevels << saved.folder;
    }

    RunRecord undo = history.begin(RunRecord::Kind::Restore, run.aLevel, bLevels, busyTimeoutMs);
    undo.restoredRun = number;
    bool aLevelRestored = false;
    try {
        // Every B level is held and staged first, so that a file in use stops
        // the restore before anything is written.
        std::vector<std::unique_ptr<store::TableRestore>> staged;
        for (const RunRecord::SavedBumon& saved : run.bLevels)
            staged.push_back(std::make_unique<store::TableRestore>(
                store::tablesFilePath(saved.folder), QStringLiteral("Bumon"),
                QDir(run.folder).filePath(saved.file), busyTimeoutMs));
        store::restoreFile(run.aLevelSnapshot(), store::tablesFilePath(run.aLevel), busyTimeoutMs);
        aLevelRestored = true;
        for (const auto& restore : staged)
            restore->commit();
    } catch (const std::exception& error) {
        if (!aLevelRestored) {
            history.discard(undo); // nothing was changed
            throw UserError(QStringLiteral("元に戻せませんでした。何も変更していません。\n") +
                            failureText(error));
        }
        history.finish(undo, RunRecord::failed());
        throw UserError(
            QStringLiteral("A階層は元に戻しましたが、B階層の部門の一部を戻せませんでした。"
                           "%1 回目の記録で、この操作の前に戻せます。\n")
                .arg(undo.number) +
            failureText(error));
    }
    history.finish(undo, RunRecord::completed());
    history.prune();
    return undo;
}

} // namespace marubo
