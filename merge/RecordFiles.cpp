/*
 * Writes a run record's copies of the data that a run or restore may change into the record's
 * folder. Reading them back goes through checkedStoredFile, which compares each file with the
 * digest the record keeps for it. The A level is stored compressed from its open database, while a
 * damaged A level is kept byte for byte. The B levels' Bumon tables are gathered into one
 * temporary database, which is compressed and then removed. Each save must insert its digest under
 * the same name the reader later looks up.
 */
#include "RecordFiles.h"

#include "store/Compressed.h"
#include "store/DataSetFile.h"
#include "store/FileBackup.h"
#include "store/OwnFiles.h"
#include "util/UserError.h"

#include <QDir>
#include <QFileInfo>

namespace marubo {

void saveALevel(store::SqliteDb& aLevel, RunRecord& record) {
    // The copy's size goes into aLevelSize, which restoreRun uses to check free space before a
    // restore.
    const store::StoredCopy copy =
        store::storeDataFile(aLevel, QDir(record.folder).filePath(RunRecord::aLevelFileName()));
    record.digests.insert(RunRecord::aLevelFileName(), copy.digest);
    record.aLevelSize = copy.size;
}

void saveDamagedALevel(const QString& file, RunRecord& record) {
    const auto keep = [&record](const QString& from, const QString& name) {
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("A階層のデータ「%1」を読めません。")
                                .arg(QDir::toNativeSeparators(from)));
        store::OutputFile out(QDir(record.folder).filePath(name));
        // Copies in chunks of 1 << 20 bytes. An empty read ends the loop, so an empty file gives
        // an empty copy.
        for (QByteArray chunk; !(chunk = in.read(1 << 20)).isEmpty();)
            out.write(chunk.constData(), chunk.size());
        out.finish();
        record.digests.insert(name, store::fileDigest(out.path()));
    };
    keep(file, RunRecord::damagedFileName());
    // The journal is kept under the damaged file's name plus -journal, so the pair stays matched
    // inside the record.
    if (const QString journal = file + QStringLiteral("-journal"); QFileInfo::exists(journal))
        keep(journal, RunRecord::damagedFileName() + QStringLiteral("-journal"));
    // Set only after both copies succeed; a throw from keep leaves the flag false. checkRestorable
    // refuses any record that has it.
    record.aLevelDamaged = true;
}

void saveBumonTables(const QList<BumonSource>& sources, RunRecord& record, int busyTimeoutMs) {
    if (sources.isEmpty())
        return;
    const QString plain = QDir(record.folder).filePath(QStringLiteral("Bumon.sqlite"));
    // Without this, a file left by an interrupted save would be opened and added to.
    store::removeFile(plain);
    {
        // The inner scope closes this database before storeFile compresses the file.
        store::SqliteDb copies(plain, true, busyTimeoutMs);
        store::createCopyFile(copies); // compressed below, then removed
        // All tables are written in one transaction, so a failure commits none of them.
        copies.exec(QStringLiteral("BEGIN"));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            // Requires record.bLevels to have at least as many entries as sources. The table is
            // written under the record's name for it, while sources[i].table is only used for
            // reading.
            const QString table = record.bLevels[i].table;
            store::createPlainTable(copies, table, sources[i].columns);
            store::copyRows(*sources[i].db, sources[i].table, copies, table);
        }
        copies.exec(QStringLiteral("COMMIT"));
    }
    const store::StoredCopy copy =
        store::storeFile(plain, QDir(record.folder).filePath(RunRecord::bumonFileName()));
    store::removeFile(plain);
    record.digests.insert(RunRecord::bumonFileName(), copy.digest);
    for (RunRecord::SavedBumon& saved : record.bLevels)
        saved.file = RunRecord::bumonFileName();
}

QString checkedStoredFile(const RunRecord& record, const QString& name, const QString& broken) {
    // An empty path means there is no regular file of that name in the folder. A name with no
    // digest is refused as well, so a caller that accepts undigested files must test contains
    // first, as recordedReport does.
    const QString path = store::regularFileIn(record.folder, name);
    if (path.isEmpty() || !record.digests.contains(name) ||
        store::fileDigest(path) != record.digests.value(name))
        throw UserError(broken);
    return path;
}

void noteReportDigest(RunRecord& record) {
    if (const QString report = store::regularFileIn(record.folder, store::tablesFileName());
        !report.isEmpty())
        record.digests.insert(store::tablesFileName(), store::fileDigest(report));
}

RunReport recordedReport(const RunRecord& record) {
    const QString broken = QStringLiteral("%1 回目の記録の集計報告は、見つからないか書き換えられて"
                                          "いるため、表示できません。")
                               .arg(record.number);
    const QString name = store::tablesFileName();
    const QString journal = QDir(record.folder).filePath(name + QStringLiteral("-journal"));
    // exists reports false for a dangling link, so isSymLink is tested too. A journal beside the
    // table could be played back when the table is opened.
    if (QFileInfo(journal).exists() || QFileInfo(journal).isSymLink())
        throw UserError(broken);
    if (record.digests.contains(name))
        checkedStoredFile(record, name, broken);
    else if (store::regularFileIn(record.folder, name).isEmpty())
        throw UserError(broken);
    return readReportTable(record.folder);
}

} // namespace marubo
