/*
 * Keeps each run's record as a numbered folder under "Backup" in the start-up directory, holding
 * manifest.json beside the saved copies of the A level and the Bumon tables. begin picks the
 * folder, checks the disk, copies the A level under a read transaction and then the Bumon of each
 * distinct B level, and writes the manifest last; any failure removes the folder. noteMerged and
 * finish rewrite the manifest in place. records lists the readable records newest first and hides
 * any folder with a restore journal. tidyInterrupted clears what a killed run left.
 */
#include "RunHistory.h"

#include "DepartmentList.h"
#include "RecordFiles.h"
#include "store/DataFileBytes.h"
#include "store/DataSetFile.h"
#include "store/FileBackup.h"
#include "store/OwnFiles.h"
#include "util/UserError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStorageInfo>
#include <algorithm>
#include <memory>
#include <vector>

namespace marubo {

namespace {

const QString kManifest = QStringLiteral("manifest.json");
// A manifest larger than 1 MiB is treated as unreadable, so readRecord returns nothing for it.
constexpr qint64 kManifestLimit = 1 << 20;
// Room for the manifest, the report and the Bumon copies besides the A level.
constexpr qint64 kSpaceMargin = 1 << 20;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

UserError cannotSave(const QString& reason) {
    return UserError(QStringLiteral("集計前の状態を保存できないため、処理を始めません。\n") +
                     reason);
}

// Returns nothing when the manifest is not a regular file (empty name), is too big, cannot be
// opened or does not parse as a JSON object; otherwise returns whatever RunRecord::fromJson makes
// of it.
std::optional<RunRecord> readRecord(const QString& folder) {
    QFile manifest(store::regularFileIn(folder, kManifest));
    if (manifest.fileName().isEmpty() || manifest.size() > kManifestLimit ||
        !manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(manifest.readAll());
    if (!json.isObject())
        return std::nullopt;
    return RunRecord::fromJson(json.object(), folder);
}

// Accepts only a positive number in canonical form: "7" passes, while "07", "+7", "0" and "-3"
// fail, because each must equal QString::number of its value and be above zero.
bool isRecordNumber(const QString& name) {
    bool isNumber = false;
    return name.toInt(&isNumber) > 0 && isNumber && name == QString::number(name.toInt());
}

// The nearest folder of `path` that exists, for the disk it lies on.
QString existingPart(QString path) {
    // Climbs to parent folders until one exists or the root is reached (the root's absolutePath is
    // itself). For example, before Backup is made, this yields the start-up directory.
    while (!QFileInfo(path).isDir() && QFileInfo(path).absolutePath() != path)
        path = QFileInfo(path).absolutePath();
    return path;
}

} // namespace

RunHistory::RunHistory(const QString& startDir)
    : folder_(QDir(startDir).filePath(QStringLiteral("Backup"))) {}

QStringList RunHistory::recordFolders() const {
    QStringList folders;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (isRecordNumber(name) && store::isRealFolder(dir.filePath(name)))
            folders << dir.filePath(name);
    // Sorts by numeric value, so folder 10 comes after 9 rather than after 1.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName().toInt() < QFileInfo(b).fileName().toInt();
    });
    return folders;
}

QList<RunRecord> RunHistory::records() const {
    QList<RunRecord> records;
    for (const QString& folder : recordFolders()) {
        // A restore still to be completed is not shown half-written.
        if (!store::regularFileIn(folder, journalName()).isEmpty())
            continue;
        if (const auto record = readRecord(folder))
            records.prepend(*record);
    }
    return records;
}

std::optional<RunRecord> RunHistory::find(int number) const {
    for (const RunRecord& record : records())
        if (record.number == number)
            return record;
    return std::nullopt;
}

void RunHistory::checkSpace(qint64 needed) const {
    // A set freeBytes replaces the disk query. A negative result means the free space is unknown,
    // and the run is then not refused.
    const qint64 available =
        freeBytes ? freeBytes() : QStorageInfo(existingPart(folder_)).bytesAvailable();
    if (available < 0 || needed <= available)
        return;
    // Example: needed 5242880 and available 3145728 give "5.0" and "3.0" in the message.
    const auto megabytes = [](qint64 bytes) { return QString::number(bytes / 1048576.0, 'f', 1); };
    throw UserError(QStringLiteral("記録の保存先「%1」のディスクの空きが足りません"
                                   "（必要 約 %2 MB、空き %3 MB）。"
                                   "ディスクの空きを増やしてからやり直してください。")
                        .arg(native(folder_), megabytes(needed), megabytes(available)));
}

RunRecord RunHistory::create(RunRecord::Kind kind, const QString& aLevel) {
    RunRecord record;
    record.kind = kind;
    record.started = QDateTime::currentDateTime();
    record.aLevel = absoluteFolder(aLevel);
    record.outcome = RunRecord::running();
    const QStringList folders = recordFolders();
    // One above the highest record number. With folders 1, 2 and 5 the new number is 6.
    record.number = folders.isEmpty() ? 1 : QFileInfo(folders.last()).fileName().toInt() + 1;
    // Whatever else lies there (a file, a link) is not reused.
    while (QFileInfo(QDir(folder_).filePath(QString::number(record.number))).exists() ||
           QFileInfo(QDir(folder_).filePath(QString::number(record.number))).isSymLink())
        ++record.number;
    record.folder = QDir(folder_).filePath(QString::number(record.number));
    if (!store::makeFolder(folder_) || !store::makeFolder(record.folder))
        throw UserError(QStringLiteral("フォルダ「%1」を作れません。"
                                       "起動フォルダの場所と書き込み権限を確認してください。")
                            .arg(native(record.folder)));
    return record;
}

RunRecord RunHistory::begin(const QString& aLevel, const QStringList& bLevels, int busyTimeoutMs) {
    const QString aFile = store::tablesFilePath(absoluteFolder(aLevel));
    // The B levels whose Bumon the run may change, each once.
    QStringList folders{absoluteFolder(aLevel)};
    for (const QString& bLevel : bLevels) {
        const QString folder = absoluteFolder(bLevel);
        if (QFileInfo::exists(store::tablesFilePath(folder)) &&
            std::none_of(folders.begin(), folders.end(),
                         [&](const QString& other) { return sameFolder(folder, other); }))
            folders << folder;
    }
    folders.removeFirst();
    RunRecord record;
    try {
        // Only the A level's size is counted; the margin covers the manifest, the report and the
        // Bumon copies.
        checkSpace(QFileInfo(aFile).size() + kSpaceMargin);
        record = create(RunRecord::Kind::Merge, aLevel);
    } catch (const UserError& error) {
        throw cannotSave(error.message());
    }
    try {
        {
            // A read transaction keeps writers out while the file is copied.
            store::SqliteDb a(aFile, false, busyTimeoutMs);
            a.exec(QStringLiteral("BEGIN"));
            // BEGIN is deferred. This read is what actually takes the shared lock, so the identity
            // and the copy below are made while writers are kept out.
            store::SqliteStatement(a, QStringLiteral("SELECT count(*) FROM sqlite_schema")).step();
            record.aLevelIdentity = store::fileIdentity(aFile);
            saveALevel(a, record);
        }
        // Each B level's connection, and with it its read transaction, stays open until
        // saveBumonTables has copied every table. clear() then releases them all.
        std::vector<std::unique_ptr<store::SqliteDb>> open;
        QList<BumonSource> sources;
        for (const QString& folder : folders) {
            const QString file = store::tablesFilePath(folder);
            auto db = std::make_unique<store::SqliteDb>(file, false, busyTimeoutMs);
            db->exec(QStringLiteral("BEGIN"));
            BumonSource source{db.get(), {}, {}};
            source.columns = store::tableColumns(*db, QStringLiteral("Bumon"), &source.table);
            if (source.columns.isEmpty())
                continue; // no Bumon: a run cannot change it either
            // Saved tables are named B01, B02 and so on, in the order of the B levels kept. The
            // tenth is B10.
            record.bLevels << RunRecord::SavedBumon{
                folder,
                {},
                QStringLiteral("B%1").arg(record.bLevels.size() + 1, 2, 10, QChar(u'0')),
                store::fileIdentity(file)};
            sources << source;
            open.push_back(std::move(db));
        }
        saveBumonTables(sources, record, busyTimeoutMs);
        open.clear();
        write(record);
    } catch (const std::exception& error) {
        // The half-made record is removed whole, so no record is left that does not match its
        // files, and the error is reported as the reason the run is not started.
        store::removeTree(record.folder);
        throw cannotSave(failureText(error));
    }
    return record;
}

void RunHistory::write(const RunRecord& record) const {
    // The manifest is replaced atomically, so a reader sees either the old manifest or the new
    // one.
    store::writeFileAtomically(QDir(record.folder).filePath(kManifest),
                               QJsonDocument(record.toJson()).toJson());
}

void RunHistory::noteMerged(RunRecord& record, const QStringList& merged) {
    record.merged = merged;
    noteReportDigest(record);
    write(record);
}

void RunHistory::finish(RunRecord& record, const QString& outcome, const QStringList& merged) {
    record.ended = QDateTime::currentDateTime();
    record.outcome = outcome;
    record.merged = merged;
    noteReportDigest(record);
    write(record);
}

void RunHistory::discard(const RunRecord& record) {
    store::removeTree(record.folder);
}

void RunHistory::prune() {
    // records() is newest first, so the first kKept records are kept and all older ones are
    // removed.
    const QList<RunRecord> all = records();
    for (qsizetype i = kKept; i < all.size(); ++i)
        store::removeTree(all[i].folder);
}

QList<int> RunHistory::tidyInterrupted() {
    QList<int> stopped;
    for (const QString& folder : recordFolders()) {
        // A folder with a restore journal is left for the restore to complete and is not tidied
        // here.
        if (!store::regularFileIn(folder, journalName()).isEmpty())
            continue;
        // Files a write cut short leaves beside the file it was to replace.
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.new")}, QDir::Files))
            store::removeFile(QDir(folder).filePath(name));
        // A manifest that is a link, even a dangling one, counts as present, so that folder is not
        // removed. Only a folder with no manifest at all is taken as a save cut short.
        if (!QFileInfo(QDir(folder).filePath(kManifest)).isSymLink() &&
            !QFileInfo::exists(QDir(folder).filePath(kManifest))) {
            store::removeTree(folder); // saving was cut short: nothing refers to it
            continue;
        }
        std::optional<RunRecord> record = readRecord(folder);
        // A record still marked running belongs to a run that was killed. It is marked stopped,
        // and its number is returned so that the user can be told.
        if (record && record->outcome == RunRecord::running()) {
            record->outcome = RunRecord::stopped();
            write(*record);
            stopped << record->number;
        }
    }
    return stopped;
}

QStringList RunHistory::interruptedRestores() const {
    QStringList folders;
    for (const QString& folder : recordFolders())
        if (!store::regularFileIn(folder, journalName()).isEmpty())
            folders << folder;
    return folders;
}

} // namespace marubo
