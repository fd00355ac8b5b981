/*
 * Reads and writes a run record's description as JSON and names the files the record stores.
 * toJson writes every field. fromJson reads the fields back with defaults for absent keys, but
 * gives no record at all when the number does not match the folder, or when any folder, file name
 * or table name in it is not of the allowed plain form.
 */
#include "RunRecord.h"

#include "store/OwnFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace marubo {

namespace {

// The path must be absolute and already in cleaned form, so "/d/a/../b" and "/d/a/" both fail
// because cleaning turns them into "/d/b" and "/d/a".
bool isAbsoluteClean(const QString& path) {
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path;
}

// Table names of the stored Bumon copies: letters, digits, '-' and '_' only.
bool isPlainTableName(const QString& name) {
    // A name has 1 to 64 characters, and its letters and digits must be ASCII: "Bumon_2" passes,
    // while a space or an accented letter fails.
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    return true;
}

} // namespace

QString RunRecord::aLevelSnapshot() const {
    // Records before format 2 kept the A level uncompressed as "A.sqlite"; format 2 and later use
    // the compressed name.
    return QDir(folder).filePath(format >= 2 ? aLevelFileName() : QStringLiteral("A.sqlite"));
}

QString RunRecord::bumonSnapshot() const {
    return QDir(folder).filePath(bumonFileName());
}

QString RunRecord::outcomeText() const {
    // For a completed restore of run 3, this gives "3 回目の前に戻す：完了".
    if (kind == Kind::Restore)
        return QStringLiteral("%1 回目の前に戻す：%2").arg(restoredRun).arg(outcome);
    return outcome;
}

// An unset end time is written as an empty string, which reads back as an invalid QDateTime.
QJsonObject RunRecord::toJson() const {
    QJsonArray saved;
    for (const SavedBumon& b : bLevels)
        saved.append(QJsonObject{
            {"folder", b.folder}, {"file", b.file}, {"table", b.table}, {"identity", b.identity}});
    QJsonObject stored;
    for (auto it = digests.begin(); it != digests.end(); ++it)
        stored.insert(it.key(), it.value());
    return QJsonObject{
        {"format", format},
        {"number", number},
        {"kind", kind == Kind::Merge ? "merge" : "restore"},
        {"started", started.toString(Qt::ISODate)},
        {"ended", ended.isValid() ? ended.toString(Qt::ISODate) : QString()},
        {"aLevel", aLevel},
        {"aLevelIdentity", aLevelIdentity},
        {"aLevelSize", aLevelSize},
        {"aLevelDamaged", aLevelDamaged},
        {"bLevels", saved},
        {"digests", stored},
        {"outcome", outcome},
        {"merged", QJsonArray::fromStringList(merged)},
        {"restoredRun", restoredRun},
    };
}

std::optional<RunRecord> RunRecord::fromJson(const QJsonObject& json, const QString& folder) {
    RunRecord record;
    record.folder = folder;
    // A description without "format" counts as format 1, the older layout.
    record.format = json.value("format").toInt(1);
    record.number = json.value("number").toInt();
    // The number must be positive and equal to the folder's last name: folder ".../Backup/7"
    // accepts only 7, while 0, a missing number or 8 give no record.
    if (record.number <= 0 || QFileInfo(folder).fileName() != QString::number(record.number))
        return std::nullopt;
    // Any kind other than "restore", including a missing one, reads as a merge.
    record.kind = json.value("kind").toString() == u"restore" ? Kind::Restore : Kind::Merge;
    record.started = QDateTime::fromString(json.value("started").toString(), Qt::ISODate);
    record.ended = QDateTime::fromString(json.value("ended").toString(), Qt::ISODate);
    record.aLevel = json.value("aLevel").toString();
    if (!isAbsoluteClean(record.aLevel))
        return std::nullopt;
    record.aLevelIdentity = json.value("aLevelIdentity").toString();
    record.aLevelSize = json.value("aLevelSize").toInteger();
    record.aLevelDamaged = json.value("aLevelDamaged").toBool();
    for (const QJsonValue& value : json.value("bLevels").toArray()) {
        const QJsonObject b = value.toObject();
        // A saved entry without "table" names the table "Bumon".
        SavedBumon saved{b.value("folder").toString(), b.value("file").toString(),
                         b.value("table").toString(QStringLiteral("Bumon")),
                         b.value("identity").toString()};
        // One bad entry rejects the whole description, not just that entry.
        if (!isAbsoluteClean(saved.folder) || !store::isPlainFileName(saved.file) ||
            !isPlainTableName(saved.table))
            return std::nullopt;
        record.bLevels << saved;
    }
    const QJsonObject stored = json.value("digests").toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Digest keys name files in the record's folder, so they are checked the same way as the
        // saved Bumon files.
        if (!store::isPlainFileName(it.key()))
            return std::nullopt;
        record.digests.insert(it.key(), it.value().toString());
    }
    record.outcome = json.value("outcome").toString();
    // A non-string entry reads as an empty string.
    for (const QJsonValue& value : json.value("merged").toArray())
        record.merged << value.toString();
    record.restoredRun = json.value("restoredRun").toInt();
    return record;
}

} // namespace marubo
