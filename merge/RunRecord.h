#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace marubo {

// The record of one run or restore, kept in a folder of its own under the
// start-up directory's "Backup": what the run could change, saved before it
// wrote anything (the A level's whole file and the Bumon table of each B
// level, whose selection marks a run rewrites), and what the run did. Its
// description is the folder's "manifest.json".
struct RunRecord {
    enum class Kind { Merge, Restore };
    struct SavedBumon {
        QString folder;   // the B level
        QString file;     // the record's file holding its saved Bumon
        QString table;    // the table of that file
        QString identity; // the B level's data file when saved (store::fileIdentity)
    };

    // Records of this layout name the identity of every file they saved and
    // a digest of every file they keep; older ones cannot be checked.
    static constexpr int kFormat = 2;

    int number = 0;
    int format = kFormat;
    Kind kind = Kind::Merge;
    QDateTime started, ended;
    QString aLevel;             // the A level's folder, absolute
    QString aLevelIdentity;     // its data file when saved (store::fileIdentity)
    qint64 aLevelSize = 0;      // bytes of that file
    bool aLevelDamaged = false; // it was no data file: kept only as a byte copy
    QList<SavedBumon> bLevels;
    QMap<QString, QString> digests; // the record's stored files: name → SHA-256
    QString outcome;                // see the constants below
    QStringList merged;             // the departments merged, as "2 さくら園"
    int restoredRun = 0;            // a restore: the run whose saved state it put back
    QString folder;                 // the record's folder

    // The stored copy of the A level's file, and that of the B levels' Bumon tables.
    QString aLevelSnapshot() const;
    QString bumonSnapshot() const;
    // What the history lists as the outcome: a restore says which run it undid.
    QString outcomeText() const;

    QJsonObject toJson() const;
    // A description read back: only what it may name — a positive number that
    // is its folder's name, absolute folders, plain names of files inside the
    // record's own folder. Anything else gives no record.
    static std::optional<RunRecord> fromJson(const QJsonObject& json, const QString& folder);

    static QString aLevelFileName() { return QStringLiteral("A.sqlite.zst"); }
    static QString bumonFileName() { return QStringLiteral("Bumon.sqlite.zst"); }
    static QString damagedFileName() { return QStringLiteral("A-damaged.sqlite"); }

    static QString running() { return QStringLiteral("実行中"); }
    static QString completed() { return QStringLiteral("完了"); }
    static QString stopped() { return QStringLiteral("中断"); }
    // A restore stopped and its writes taken back.
    static QString undone() { return QStringLiteral("中断（元の状態に戻しました）"); }
    static QString failed() { return QStringLiteral("エラー"); }
};

} // namespace marubo
