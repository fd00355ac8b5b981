/*
 * Writes, removes and checks the program's own files with POSIX calls, and never follows a link.
 * OutputFile opens with O_NOFOLLOW and O_TRUNC, loops write() until every byte is taken, and
 * finish() fsyncs the file and then closes it. writeFileAtomically builds on it: it writes a
 * ".new" file beside the target, renames it over the target and syncs the parent folder. Each step
 * reports itself to fileEvent before its system call. The checks use lstat, so a link counts as
 * neither a regular file nor a folder.
 */
#include "OwnFiles.h"

#include "FileEvents.h"
#include "util/SystemErrorText.h"
#include "util/UserError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marubo::store {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool lstatOf(const QString& path, struct stat& info) {
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

OutputFile::OutputFile(const QString& path) : path_(path) {
    fileEvent("create", path_);
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link, so a link at
    // path is reported through fail() and is not written through. O_TRUNC empties a regular file
    // that is already there.
    fd_ = open(QFile::encodeName(path_).constData(),
               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0)
        fail(errno);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        close(fd_);
}

// Disk-full and quota errors get their own message without the system text. Every other errno is
// reported with systemErrorText and a hint about the folder. Both paths throw, which is why the
// method is noreturn.
void OutputFile::fail(int error) const {
    if (error == ENOSPC || error == EDQUOT)
        throw UserError(
            QStringLiteral("ディスクの空きが足りないため、ファイル「%1」に書き込めません。")
                .arg(native(path_)));
    throw UserError(QStringLiteral("ファイル「%1」に書き込めません（%2）。"
                                   "フォルダの場所と書き込み権限を確認してください。")
                        .arg(native(path_), systemErrorText(error)));
}

void OutputFile::write(const char* data, qsizetype size) {
    while (size > 0) {
        fileEvent("write", path_);
        // write() may take fewer bytes than asked. The loop moves data forward by what was written
        // and goes round again, and EINTR repeats the same chunk.
        const ssize_t written = ::write(fd_, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        size -= written;
    }
}

void OutputFile::finish() {
    fileEvent("sync", path_);
    if (fsync(fd_) != 0)
        fail(errno);
    // fd_ is cleared before close, so the destructor never closes the descriptor a second time,
    // whether or not close fails.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0)
        fail(errno);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString beside = path + QStringLiteral(".new");
    {
        OutputFile file(beside);
        file.write(bytes.constData(), bytes.size());
        file.finish();
    }
    fileEvent("rename", path);
    // The rename replaces path in one step. Its errno is saved before removeFile runs, because the
    // calls inside removeFile may change errno.
    if (rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        removeFile(beside);
        throw UserError(QStringLiteral("ファイル「%1」を書き込めません（%2）。"
                                       "フォルダの場所と書き込み権限を確認してください。")
                            .arg(native(path), systemErrorText(error)));
    }
    // The parent folder is synced so that the rename itself, and not only the file's bytes,
    // survives a crash.
    syncFolder(QFileInfo(path).absolutePath());
}

void syncFolder(const QString& folder) {
    fileEvent("sync", folder);
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd); // some file systems cannot sync a folder; their renames are durable anyway
    close(fd);
}

void removeFile(const QString& path) {
    struct stat info {};
    if (!lstatOf(path, info))
        return;
    fileEvent("remove", path);
    unlink(QFile::encodeName(path).constData());
}

void removeTree(const QString& path) {
    struct stat info {};
    if (!lstatOf(path, info))
        return;
    // lstat reports a link as a link, so a link to a folder fails S_ISDIR and goes to removeFile.
    if (!S_ISDIR(info.st_mode)) {
        removeFile(path); // a link is removed, not followed
        return;
    }
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Entries go first, depth first, because rmdir only removes an empty folder.
    for (const QString& entry : entries)
        removeTree(QDir(path).filePath(entry));
    fileEvent("remove", path);
    rmdir(QFile::encodeName(path).constData());
}

bool makeFolder(const QString& path) {
    if (isRealFolder(path))
        return true;
    fileEvent("mkdir", path);
    // mkpath also returns true for a path that is a link to a folder, so isRealFolder is checked
    // again after it.
    return QDir().mkpath(path) && isRealFolder(path);
}

bool isPlainFileName(const QString& name) {
    // Example: "a.txt" passes, while "", "..", "sub/a", "x\y" and any name holding a NUL character
    // fail.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
}

QString regularFileIn(const QString& folder, const QString& name) {
    if (!isPlainFileName(name))
        return {};
    const QString path = QDir(folder).filePath(name);
    struct stat info {};
    return lstatOf(path, info) && S_ISREG(info.st_mode) ? path : QString();
}

bool isRealFolder(const QString& path) {
    struct stat info {};
    return lstatOf(path, info) && S_ISDIR(info.st_mode);
}

} // namespace marubo::store
