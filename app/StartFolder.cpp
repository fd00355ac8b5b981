/*
 * Decides where the program works and makes that folder the current directory. startPlaceFor
 * compares two folders by their canonical paths. userDataFolder names the per-user folder.
 * enterStartFolder creates and enters that folder, throwing StartFolderError with a message for
 * the user when it cannot.
 */
#include "StartFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace marubo {

namespace {

QString cannotUse(const QString& folder) {
    return QStringLiteral("作業用のフォルダ「%1」を作成できませんでした。\n"
                          "フォルダの場所と書き込みの権限をご確認ください。")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace

StartPlace startPlaceFor(const QString& programFolder, const QString& buildFolder) {
    // canonicalFilePath resolves links and is empty for a path that does not exist. The isEmpty
    // check therefore keeps two missing folders from matching as equal.
    const QString program = QFileInfo(programFolder).canonicalFilePath();
    const QString build = QFileInfo(buildFolder).canonicalFilePath();
    if (!program.isEmpty() && program == build)
        return StartPlace::CurrentFolder;
    return StartPlace::UserDataFolder;
}

QString userDataFolder() {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty())
        return {};
    return QDir(home).filePath(QStringLiteral("marubo"));
}

QString enterStartFolder(StartPlace place, const QString& userData) {
    if (place == StartPlace::CurrentFolder)
        return QDir::currentPath();
    if (userData.isEmpty())
        throw StartFolderError(
            QStringLiteral("作業用のフォルダを置く場所がありません。\n"
                           "ホームフォルダ（HOME）が設定されているかご確認ください。"));
    // mkpath also accepts a folder that is already there; a file in its place fails.
    if (!QDir().mkpath(userData) || !QFileInfo(userData).isWritable() ||
        !QDir::setCurrent(userData))
        throw StartFolderError(cannotUse(userData));
    return QDir::currentPath();
}

} // namespace marubo
