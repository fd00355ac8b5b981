#pragma once

#include <QByteArray>
#include <QString>

namespace marubo::store {

// The files this program keeps of its own (records of runs, their journals,
// staged copies), written so that a crash leaves each one either as it was or
// whole, and read back only from regular files, never through a link.

// A new file, written from the start and synced to disk by finish(). Throws
// UserError naming the file when it cannot be written.
class OutputFile {
public:
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, qsizetype size);
    // Syncs and closes the file.
    void finish();
    const QString& path() const { return path_; }

private:
    [[noreturn]] void fail(int error) const;

    QString path_;
    int fd_ = -1;
};

// Replaces `path` by a file holding `bytes`: written beside it, synced, then
// renamed over it, so that the old or the new file is there whatever happens.
void writeFileAtomically(const QString& path, const QByteArray& bytes);
// Makes the entries of `folder` (new files, renames, removals) durable.
void syncFolder(const QString& folder);
// Removes a file; nothing when it is not there.
void removeFile(const QString& path);
// Removes a folder and everything in it without following any link: a link
// is removed itself, never what it points at.
void removeTree(const QString& path);
// Makes a folder (its parents first); false when it cannot.
bool makeFolder(const QString& path);

// Whether `name` names an entry directly inside a folder: no separator, not
// "." or "..", nothing absolute.
bool isPlainFileName(const QString& name);
// The path of `name` inside `folder` when it is a regular file there (not a
// link, not a folder); else an empty text.
QString regularFileIn(const QString& folder, const QString& name);
// Whether `path` is a folder itself, not a link to one.
bool isRealFolder(const QString& path);

} // namespace marubo::store
