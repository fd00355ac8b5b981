/*
 * Guards what exchange operations may touch. openRegularFile opens a path for reading only when it
 * is a regular file. outputRefusal gives the reason a path may not be written, or an empty string
 * when it may: for paths inside folders registered through keepOutputsOutOf, links, folders,
 * special files, the data set's file names, lock files and SQLite databases. The list of kept-out
 * folders is static and shared by the whole process.
 */
#include "SafeFile.h"

#include "store/DataSetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marubo::exchange {

bool openRegularFile(QFile& file, const QString& path) {
    if (path.isEmpty())
        return false;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status {};
    // fstat checks the file that was actually opened, not the path a second time.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    // O_NONBLOCK was needed only to open; it is cleared so that later reads wait for data as
    // usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // With AutoCloseHandle the QFile takes over the descriptor, so it is closed here only when the
    // hand-over fails.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {

// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

// Matches the tables file's name and the names of its -journal, -wal and -shm side files, ignoring
// letter case.
bool isDataSetFileName(const QString& name) {
    const QString base = store::tablesFileName();
    for (const QString& candidate : {base, base + QStringLiteral("-journal"),
                                     base + QStringLiteral("-wal"), base + QStringLiteral("-shm")})
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool holdsSqliteDatabase(const QString& path) {
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    // A file shorter than the header gives a shorter head and so does not match.
    const QByteArray head = file.read(sizeof kSqliteHeader);
    return head == QByteArray(kSqliteHeader, sizeof kSqliteHeader); // the NUL included
}

// A path as the disk resolves it: the part that exists with its links
// followed, the rest as written.
QString resolvedPath(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Walks up until a part exists or is a link, even a dangling one. For example, with /a/b
    // existing, /a/b/new/x.csv gives existing /a/b and rest new/x.csv.
    while (!QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink()) {
        const QString parent = QFileInfo(existing).path();
        // The root was reached and nothing exists, so the cleaned path is used as it stands.
        if (parent == existing)
            return QDir::cleanPath(path);
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // A dangling link has no canonical path, so the path is kept as written.
    const QString base = canonical.isEmpty() ? existing : canonical;
    return rest.isEmpty() ? base : QDir(base).filePath(rest);
}

QString withSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QStringList& keptOutFolders() {
    static QStringList folders;
    return folders;
}

bool isInsideKeptOutFolder(const QString& path) {
    const QString resolved = resolvedPath(path);
    for (const QString& folder : keptOutFolders()) {
        const QString inside = resolvedPath(folder);
        // Compared without case: a file system may not tell the spellings apart.
        if (resolved.compare(inside, Qt::CaseInsensitive) == 0 ||
            resolved.startsWith(withSlash(inside), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

void keepOutputsOutOf(const QString& folder) {
    // Stored as written, cleaned and made absolute; links are resolved at each check, so they are
    // followed as they are at that time.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!keptOutFolders().contains(absolute))
        keptOutFolders() << absolute;
}

QString outputRefusal(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("書き込むファイルが指定されていません。");
    const QString shown = QDir::toNativeSeparators(path);
    const auto refused = [&](const QString& what) {
        return QStringLiteral("「%1」は%2なので、書き込めません。別のファイルを指定してください。")
            .arg(shown, what);
    };
    if (isInsideKeptOutFolder(path))
        return refused(QStringLiteral("実行の記録（Backup）か作業用フォルダ（WKData）の中"));
    struct stat status {};
    // lstat does not follow links, so a link itself is refused. A path that does not exist
    // (ENOENT) goes on to the name checks.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno != ENOENT)
            return {}; // left to the write, which reports what it cannot do
    } else if (S_ISLNK(status.st_mode)) {
        return refused(QStringLiteral("シンボリックリンク"));
    } else if (S_ISDIR(status.st_mode)) {
        // A folder that holds the tables file is named as a data folder.
        return refused(QFileInfo::exists(store::tablesFilePath(path))
                           ? QStringLiteral("データのフォルダ")
                           : QStringLiteral("フォルダ"));
    } else if (!S_ISREG(status.st_mode)) {
        return refused(QStringLiteral("装置などの特殊なファイル"));
    }
    // The name checks apply to a path that does not exist yet as well.
    if (isDataSetFileName(QFileInfo(path).fileName()))
        return refused(QStringLiteral("データのファイル（またはその名前）"));
    // The run's and the A level's lock files: a report there would be taken
    // for a lock, or removed as a stale one.
    if (QFileInfo(path).suffix().compare(QStringLiteral("lock"), Qt::CaseInsensitive) == 0)
        return refused(QStringLiteral("ロックファイル（またはその名前）"));
    // Reads the content; a path that does not exist or is not a regular file cannot be opened and
    // passes this check.
    if (holdsSqliteDatabase(path))
        return refused(QStringLiteral("データベース（SQLite）のファイル"));
    return {};
}

} // namespace marubo::exchange
