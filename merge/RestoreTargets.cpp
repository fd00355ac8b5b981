#include "RestoreTargets.h"

#include "RecordFiles.h"
#include "store/DataFileBytes.h"
#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/FileEvents.h"
#include "store/OwnFiles.h"
#include "util/UserError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace marubo {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// SQLite's lock bytes (pending, reserved and the shared range): holding them
// all keeps every SQLite program out of a file, as its own exclusive lock does.
constexpr off_t kLockBytes = 0x40000000;
constexpr off_t kLockByteCount = 512;

bool lockLikeSqlite(int fd, int busyTimeoutMs) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBytes;
    lock.l_len = kLockByteCount;
    for (int waited = 0;; waited += 50) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if ((errno != EAGAIN && errno != EACCES) || waited >= busyTimeoutMs)
            return false;
        QThread::msleep(50);
    }
}

// The fields of a data file's header that a commit or a page copy rewrites:
// the change counter, the schema cookie, the counter the version is valid for
// and SQLite's version.
bool isRewrittenHeaderByte(qint64 offset) {
    return (offset >= 24 && offset < 28) || (offset >= 40 && offset < 44) ||
           (offset >= 92 && offset < 100);
}

enum class Holds { No, Same, Longer };

// Whether the file of `db` holds the bytes of `staged`; unless `exact`, all
// but the fields a page copy rewrites. Longer: it does, followed by pages that
// a commit to fewer pages had not yet cut off when it was stopped (SQLite
// shortens the file after its commit). Both are read through SQLite's
// handles: a second descriptor closed in this process would drop SQLite's
// locks.
Holds holdsBytesOf(store::SqliteDb& db, store::SqliteDb& staged, bool exact) {
    store::DataFileBytes mine(db), theirs(staged);
    if (mine.size() < theirs.size())
        return Holds::No;
    QByteArray a(1 << 20, Qt::Uninitialized), b(1 << 20, Qt::Uninitialized);
    for (qint64 offset = 0; offset < theirs.size();) {
        const qsizetype count = theirs.read(offset, b.data(), b.size());
        if (mine.read(offset, a.data(), count) != count)
            return Holds::No;
        for (qsizetype i = 0; i < count; ++i)
            if (a[i] != b[i] && (exact || !isRewrittenHeaderByte(offset + i)))
                return Holds::No;
        offset += count;
    }
    return mine.size() == theirs.size() ? Holds::Same : Holds::Longer;
}

RestoreTargets::State stateOf(Holds holds) {
    switch (holds) {
    case Holds::Same:
        return RestoreTargets::State::After;
    case Holds::Longer:
        return RestoreTargets::State::Unshortened;
    case Holds::No:
        break;
    }
    return RestoreTargets::State::Changed;
}

// Every row of a table, each as its values with their storage classes, sorted.
QStringList rowsOf(store::SqliteDb& db, const QString& table) {
    store::SqliteStatement all(db, QStringLiteral("SELECT * FROM main.\"%1\"")
                                       .arg(QString(table).replace(u'"', QStringLiteral("\"\""))));
    QStringList rows;
    while (all.step()) {
        QStringList values;
        for (int c = 0; c < all.columnCount(); ++c) {
            const QVariant value = all.column(c);
            values << QString::number(value.typeId()) + u':' + value.toString();
        }
        rows << values.join(QChar(0));
    }
    rows.sort();
    return rows;
}

bool looksLikeDataFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // SQLite says why it cannot be opened
    return file.size() == 0 || file.read(16) == QByteArray("SQLite format 3", 16);
}

void exclusive(store::SqliteDb& db) {
    // The file stays locked after a commit, until the connection is closed.
    db.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
}

} // namespace

RestoreTargets::RestoreTargets(const RunRecord& run, const QString& stagedA,
                               const QString& stagedBumon, int busyTimeoutMs)
    : runNumber_(run.number), aFolder_(run.aLevel), aFile_(store::tablesFilePath(run.aLevel)),
      stagedAFile_(stagedA) {
    try {
        stagedA_ = std::make_unique<store::SqliteDb>(stagedA, false, busyTimeoutMs);
        if (!run.bLevels.isEmpty())
            stagedBumon_ = std::make_unique<store::SqliteDb>(stagedBumon, false, busyTimeoutMs);
        // Two names for one file would write it twice from different copies.
        QStringList identities{run.aLevelIdentity};
        for (const RunRecord::SavedBumon& saved : run.bLevels) {
            if (identities.contains(saved.identity))
                throw UserError(
                    QStringLiteral("%1 回目の記録は、同じデータ「%2」を二度名指ししている"
                                   "ため、元に戻せません。")
                        .arg(run.number)
                        .arg(native(saved.folder)));
            identities << saved.identity;
        }
        for (const RunRecord::SavedBumon& saved : run.bLevels)
            takeBLevel(saved, busyTimeoutMs);
        takeALevel(run, busyTimeoutMs);
    } catch (...) {
        rollBack();
        throw;
    }
}

RestoreTargets::~RestoreTargets() {
    rollBack();
}

void RestoreTargets::rollBack() {
    pageCopy_.reset();
    for (BLevel& b : bLevels_)
        if (b.db && !sqlite3_get_autocommit(b.db->handle())) {
            try {
                b.db->exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
                // Closing the connection rolls back all the same.
            }
        }
    bLevels_.clear();
    a_.reset();
    if (rawFd_ >= 0)
        close(rawFd_);
    rawFd_ = -1;
}

bool RestoreTargets::isRecordedFile(const QString& level, const QString& folder,
                                    const QString& identity) {
    const QString file = store::tablesFilePath(folder);
    if (!QFileInfo::exists(file)) {
        problems_ << QStringLiteral("%1のフォルダ「%2」にデータが見つかりません。%3 回目の記録を"
                                    "取った後に移動されたか削除されたため、元に戻せません。")
                         .arg(level, native(folder))
                         .arg(runNumber_);
        return false;
    }
    if (!store::isSameFile(identity, file)) {
        problems_ << QStringLiteral("%1のデータ「%2」は、%3 回目の記録を取った時のファイルでは"
                                    "ありません（別のデータか、置き換えられたファイルです）。"
                                    "元に戻せません。")
                         .arg(level, native(file))
                         .arg(runNumber_);
        return false;
    }
    return true;
}

void RestoreTargets::takeBLevel(const RunRecord::SavedBumon& saved, int busyTimeoutMs) {
    BLevel& b = bLevels_.emplace_back();
    b.folder = saved.folder;
    b.savedTable = saved.table;
    const QString file = store::tablesFilePath(saved.folder);
    if (!isRecordedFile(QStringLiteral("B階層"), saved.folder, saved.identity))
        return;
    try {
        b.db = std::make_unique<store::SqliteDb>(file, false, busyTimeoutMs);
        exclusive(*b.db);
        b.db->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const store::EngineError& error) {
        if (error.kind() == store::EngineError::Kind::Locked)
            throw; // in use: waited for already
        b.db.reset();
        problems_ << error.message();
        return;
    }
    const QStringList now = store::tableColumns(*b.db, QStringLiteral("Bumon"), &b.table);
    if (now.isEmpty() || now != store::tableColumns(*stagedBumon_, saved.table))
        problems_ << QStringLiteral("B階層のデータ「%1」の部門の表（Bumon）の項目が、%2 回目の"
                                    "記録を取った時と違うため、元に戻せません。")
                         .arg(native(file))
                         .arg(runNumber_);
}

void RestoreTargets::takeALevel(const RunRecord& run, int busyTimeoutMs) {
    if (!isRecordedFile(QStringLiteral("A階層"), aFolder_, run.aLevelIdentity))
        return;
    // A file without a data file's header is not opened by SQLite at all: it
    // would play a journal left beside it back into it before it is kept.
    try {
        if (!looksLikeDataFile(aFile_))
            throw store::EngineError(store::EngineError::Kind::Corrupt, {});
        a_ = std::make_unique<store::SqliteDb>(aFile_, false, busyTimeoutMs);
        exclusive(*a_);
        pageCopy_ = std::make_unique<store::PageCopy>(*a_, *stagedA_, busyTimeoutMs);
        return;
    } catch (const store::EngineError& error) {
        pageCopy_.reset();
        a_.reset();
        if (error.kind() == store::EngineError::Kind::Locked)
            throw; // in use: waited for already
        if (error.kind() != store::EngineError::Kind::Corrupt) {
            problems_ << error.message();
            return;
        }
    }
    // No data file any more: it is put back byte for byte, with SQLite's
    // locks taken directly so that no SQLite program reads it meanwhile.
    rawFd_ = open(QFile::encodeName(aFile_).constData(), O_RDWR | O_CLOEXEC);
    if (rawFd_ < 0) {
        problems_ << QStringLiteral("A階層のデータ「%1」は壊れていて、書き込むこともできません。"
                                    "ファイルとフォルダの書き込み権限を確認してください。")
                         .arg(native(aFile_));
        return;
    }
    if (!lockLikeSqlite(rawFd_, busyTimeoutMs))
        throw UserError(QStringLiteral("データ「%1」は他のプログラムが使用中です。"
                                       "しばらく待ってからやり直してください。")
                            .arg(native(aFile_)));
}

void RestoreTargets::saveCurrentState(RunRecord& undo, int busyTimeoutMs) {
    undo.aLevelIdentity = store::fileIdentity(aFile_);
    if (aLevelDamaged())
        saveDamagedALevel(aFile_, undo);
    else
        saveALevel(*a_, undo);
    QList<BumonSource> sources;
    for (qsizetype i = 0; i < qsizetype(bLevels_.size()); ++i) {
        BLevel& b = bLevels_[size_t(i)];
        sources << BumonSource{b.db.get(), b.table,
                               store::tableColumns(*b.db, QStringLiteral("Bumon"))};
        undo.bLevels[i].identity = store::fileIdentity(store::tablesFilePath(b.folder));
    }
    saveBumonTables(sources, undo, busyTimeoutMs);
    store::syncFolder(undo.folder);
}

QList<qint64> RestoreTargets::changeCounters() {
    QList<qint64> counters{a_ ? qint64(store::DataFileBytes(*a_).changeCounter()) : -1};
    for (BLevel& b : bLevels_)
        counters << (b.db ? qint64(store::DataFileBytes(*b.db).changeCounter()) : -1);
    return counters;
}

qint64 RestoreTargets::aSchemaCookie() {
    return a_ ? qint64(store::DataFileBytes(*a_).schemaCookie()) : -1;
}

bool RestoreTargets::sameRows(BLevel& b) {
    return rowsOf(*b.db, b.table) == rowsOf(*stagedBumon_, b.savedTable);
}

QList<RestoreTargets::State> RestoreTargets::states(const QList<qint64>& before,
                                                    qint64 aSchemaBefore) {
    QList<State> states;
    const qint64 aBefore = before.value(0, -2);
    if (!a_ && rawFd_ < 0) {
        states << State::Changed;
    } else if (aBefore == -1) {
        // It was no data file: still none means not yet written.
        if (aLevelDamaged())
            states << State::Before;
        else
            states << stateOf(holdsBytesOf(*a_, *stagedA_, true));
    } else if (aLevelDamaged()) {
        states << State::Changed;
    } else if (store::DataFileBytes(*a_).changeCounter() == quint32(aBefore) &&
               (aSchemaBefore < 0 || aSchemaCookie() == aSchemaBefore)) {
        states << State::Before;
    } else {
        states << stateOf(holdsBytesOf(*a_, *stagedA_, false));
    }
    for (qsizetype i = 0; i < qsizetype(bLevels_.size()); ++i) {
        BLevel& b = bLevels_[size_t(i)];
        if (!b.db || b.table.isEmpty() || before.size() <= i + 1)
            states << State::Changed;
        else if (store::DataFileBytes(*b.db).changeCounter() == quint32(before[i + 1]))
            states << State::Before;
        else
            states << (sameRows(b) ? State::After : State::Changed);
    }
    return states;
}

void RestoreTargets::writeRawALevel() {
    // Any journal beside it belongs to the damaged file (the record keeps a
    // copy): played back over the restored file it would damage it again.
    store::removeFile(aFile_ + QStringLiteral("-journal"));
    QFile staged(stagedAFile_);
    if (!staged.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("ファイル「%1」を読めません。").arg(native(stagedAFile_)));
    const auto fail = [this] {
        throw UserError(
            QStringLiteral("A階層のデータ「%1」に書き込めません。").arg(native(aFile_)));
    };
    const qint64 size = staged.size();
    store::fileEvent("truncate", aFile_);
    if (ftruncate(rawFd_, size) != 0)
        fail();
    // From the end to the start: until the first page is written, the file
    // still reads as no data file, and a restore cut short is done again.
    constexpr qint64 kChunk = 1 << 20;
    for (qint64 offset = (size - 1) / kChunk * kChunk; offset >= 0; offset -= kChunk) {
        staged.seek(offset);
        const QByteArray chunk = staged.read(kChunk);
        store::fileEvent("write", aFile_);
        if (pwrite(rawFd_, chunk.constData(), size_t(chunk.size()), offset) != chunk.size())
            fail();
        changed_ = true;
    }
    store::fileEvent("sync", aFile_);
    if (fsync(rawFd_) != 0)
        fail();
}

void RestoreTargets::apply(const QList<bool>& write) {
    for (qsizetype i = 0; i < qsizetype(bLevels_.size()); ++i) {
        if (!write.value(i + 1))
            continue;
        BLevel& b = bLevels_[size_t(i)];
        b.db->exec(QStringLiteral("DELETE FROM main.\"%1\"")
                       .arg(QString(b.table).replace(u'"', QStringLiteral("\"\""))));
        store::copyRows(*stagedBumon_, b.savedTable, *b.db, b.table);
    }
    if (write.value(0)) {
        if (aLevelDamaged()) {
            writeRawALevel();
        } else {
            changed_ = true; // from here on the A level may be committed
            pageCopy_->run();
            pageCopy_.reset();
        }
    }
    for (qsizetype i = 0; i < qsizetype(bLevels_.size()); ++i) {
        if (!write.value(i + 1))
            continue;
        changed_ = true;
        bLevels_[size_t(i)].db->exec(QStringLiteral("COMMIT"));
    }
}

} // namespace marubo
