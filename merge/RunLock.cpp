/*
 * Builds the two kinds of run lock on top of LockFile, and the set of locks one run or restore
 * holds. A RunLock names its lock file, either beside the work folder or inside an A level's
 * folder, and turns the result of a single tryLock into an empty text or a message for the user.
 * RunLocks takes the start-up directory's lock, then one lock for each distinct existing A level.
 * It keeps each lock only once it is held, and holds it for as long as the RunLocks object lives.
 */
#include "RunLock.h"

#include "DepartmentList.h"

#include <QDir>
#include <QFileInfo>

namespace marubo {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Cleaning drops a trailing separator, so the lock file sits beside the folder rather than inside
// it: "D:/s/WKData/" gives "D:/s/WKData.lock".
QString lockFileFor(const QString& workFolder) {
    return QDir::cleanPath(QDir(workFolder).absolutePath()) + QStringLiteral(".lock");
}

// Who holds the lock, as far as its file says.
QString holderText(const std::optional<LockHolder>& holder) {
    // When no holder could be read, nothing is added to the busy message. Otherwise each known
    // detail becomes a part, and the parts are joined inside one parenthesis on a new line.
    if (!holder)
        return {};
    QStringList parts;
    if (!holder->host.isEmpty())
        parts << QStringLiteral("PC「%1」").arg(holder->host);
    if (!holder->program.isEmpty())
        parts << QStringLiteral("プログラム「%1」（プロセス番号 %2）")
                     .arg(holder->program)
                     .arg(holder->pid);
    if (holder->since.isValid())
        parts << QStringLiteral("%1 から").arg(
            holder->since.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    if (!holder->startFolder.isEmpty())
        parts << QStringLiteral("起動フォルダ「%1」").arg(native(holder->startFolder));
    if (!holder->action.isEmpty())
        parts << QStringLiteral("%1中").arg(holder->action);
    return QStringLiteral("\n（%1）").arg(parts.join(QStringLiteral("、")));
}

} // namespace

RunLock::RunLock(const QString& workFolder) : file_(lockFileFor(workFolder)) {}

RunLock::RunLock(ALevel, const QString& aFolder)
    : file_(QDir(QDir(aFolder).absolutePath()).filePath(lockFileName())), aLevel_(true) {}

std::unique_ptr<RunLock> RunLock::onALevel(const QString& aFolder) {
    return std::unique_ptr<RunLock>(new RunLock(ALevel{}, aFolder));
}

QString RunLock::acquire(const QString& startFolder, const QString& action) {
    // The start-up directory's lock lies in it.
    const QString start = startFolder.isEmpty() && !aLevel_
                              ? QFileInfo(file_.fileName()).absolutePath()
                              : startFolder;
    // There is exactly one attempt. Only Locked gives the empty text that callers test for; Busy
    // and Failed return a message at once.
    switch (file_.tryLock(LockFile::thisProcess(start, action))) {
    case LockFile::Result::Locked:
        return {};
    case LockFile::Result::Busy: {
        QString text = busyText();
        if (aLevel_)
            text += QStringLiteral("\nA階層「%1」を別の起動フォルダかPCから使用中です。")
                        .arg(native(QFileInfo(file_.fileName()).absolutePath()));
        return text + holderText(file_.holder());
    }
    case LockFile::Result::Failed:
        break;
    }
    return QStringLiteral("ファイル「%1」を作れないため、処理を始められません（%2）。"
                          "フォルダの場所と書き込み権限を確認してください。")
        .arg(native(file_.fileName()), file_.errorString());
}

QString RunLock::busyText() {
    return QStringLiteral("別の集計処理が実行中です。終わってからやり直してください。");
}

// startFolder_ is the parent of the cleaned absolute work folder, and it is written into both
// kinds of lock as the holder's start folder.
RunLocks::RunLocks(const QString& workFolder, QString action)
    : workFolder_(workFolder),
      startFolder_(QFileInfo(QDir::cleanPath(QDir(workFolder).absolutePath())).absolutePath()),
      action_(std::move(action)) {}

QString RunLocks::acquireStartFolder() {
    if (start_)
        return {};
    // The lock is stored only after it is acquired, so a refused one is dropped here, a later call
    // tries again, and a set start_ always means the lock is held.
    auto lock = std::make_unique<RunLock>(workFolder_);
    if (QString refusal = lock->acquire(startFolder_, action_); !refusal.isEmpty())
        return refusal;
    start_ = std::move(lock);
    return {};
}

QString RunLocks::acquireALevel(const QString& aFolder) {
    if (!QFileInfo(aFolder).isDir())
        return {}; // nothing there to write; whoever needs it says it is missing
    // An A level this set has already locked, as sameFolder judges it, is not locked a second
    // time.
    for (const auto& [folder, lock] : aLevels_)
        if (sameFolder(folder, aFolder))
            return {};
    std::unique_ptr<RunLock> lock = RunLock::onALevel(aFolder);
    if (QString refusal = lock->acquire(startFolder_, action_); !refusal.isEmpty())
        return refusal;
    // Locks are kept in the order they were taken.
    aLevels_.emplace_back(aFolder, std::move(lock));
    return {};
}

} // namespace marubo
