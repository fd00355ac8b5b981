#include "RunLock.h"

#include <QDir>

namespace marubo {

namespace {

QString lockFileFor(const QString& workFolder) {
    return QDir::cleanPath(QDir(workFolder).absolutePath()) + QStringLiteral(".lock");
}

} // namespace

RunLock::RunLock(const QString& workFolder) : fileName_(lockFileFor(workFolder)), file_(fileName_) {
    // A run may last long: only a lock whose process has gone is stale, never
    // one that is merely old.
    file_.setStaleLockTime(0);
}

QString RunLock::acquire() {
    if (file_.tryLock(0))
        return {};
    if (file_.error() == QLockFile::LockFailedError)
        return busyText();
    return QStringLiteral("ファイル「%1」を作れないため、集計処理を始められません。"
                          "起動フォルダの書き込み権限を確認してください。")
        .arg(QDir::toNativeSeparators(fileName_));
}

QString RunLock::busyText() {
    return QStringLiteral("別の集計処理が実行中です。終わってからやり直してください。");
}

} // namespace marubo
