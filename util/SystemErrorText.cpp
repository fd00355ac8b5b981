/*
 * Maps a system error number to a short Japanese reason, several numbers sharing one text where a
 * person would see the same cause.
 */
#include "SystemErrorText.h"

#include <cerrno>

namespace marubo {

QString systemErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("権限がありません");
    case EROFS:
        return QStringLiteral("読み取り専用のディスクです");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きがありません");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("フォルダがありません");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダがあります");
    case ELOOP:
        return QStringLiteral("リンクです");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    // LockFile also passes EAGAIN itself when its rounds of retries run out.
    case EAGAIN:
        return QStringLiteral("使用中です");
    case ENOLCK:
    case EOPNOTSUPP:
        return QStringLiteral("このディスクではファイルを固定できません");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました");
    // Unlisted numbers still get a reason, with the number in it.
    default:
        return QStringLiteral("エラー番号 %1").arg(error);
    }
}

} // namespace marubo
