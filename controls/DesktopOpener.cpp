#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace marubo::controls {

namespace {

// Whether the desktop names a program for files of this kind. Handing a file
// to xdg-open succeeds as soon as xdg-open starts, even when it then finds no
// program, so the question is asked first.
bool desktopHasProgramFor(const QString& path) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true; // no way to ask: let the opener try
    const QString kind =
        QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), kind});
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool openWithDesktop(const QString& path) {
    if (!QFileInfo(path).isFile() || !desktopHasProgramFor(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString noViewerText(const QString& path) {
    return QStringLiteral("Ｅｘｃｅｌファイルを開くプログラムが見つかりません。\n"
                          "ファイルは次の場所に保存しました。\n\n%1")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace marubo::controls
