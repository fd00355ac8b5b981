/*
 * A test file layer over SQLite's default VFS that counts file changes and sends SIGKILL to the
 * process before a chosen one reaches the disk. killAtFileEvent registers the layer once as the
 * default VFS, then resets the count and hooks the same counter into store::observeFileEvents.
 * SQLite's writes, truncations, syncs, deletions and creating opens therefore share one numbering
 * with the program's own events. Each wrapped file keeps SQLite's real file object right behind
 * its own header and forwards every call to it, calling event first for the changing ones. The
 * state lives in file-level globals, so one plan applies to the whole process.
 */
#include "KillingFileLayer.h"

#include "store/FileEvents.h"

#include <csignal>
#include <cstring>
#include <sqlite3.h>

namespace marubo::test {

namespace {

// The event number to kill at. count_ is reset to 0 and incremented before the test, so 0 never
// matches.
int killAt_ = 0;
QString killOn_;
int count_ = 0;
void (*log_)(int, const char*, const QString&) = nullptr;
sqlite3_vfs* real_ = nullptr;
sqlite3_vfs layer_;

// Raises SIGKILL before the caller forwards the change, so the killed event never reaches the
// file. For example, with killAt 3 and the events open, write, sync, the process dies on the sync
// with the write already done.
void event(const char* what, const QString& path) {
    ++count_;
    if (log_)
        log_(count_, what, path);
    if (count_ == killAt_ || (!killOn_.isEmpty() && path.contains(killOn_)))
        raise(SIGKILL);
}

// base must stay first so SQLite's sqlite3_file pointer can be cast back to File. szOsFile
// reserves room for this header plus the real VFS's file, so real points into the same allocation.
struct File {
    sqlite3_file base;
    // SQLite's name for the file, or "" for a file opened without a name.
    const char* path;
    sqlite3_file* real; // allocated right after this struct
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}

QString pathOf(sqlite3_file* file) {
    return QString::fromUtf8(reinterpret_cast<File*>(file)->path);
}

int xClose(sqlite3_file* file) {
    return real(file)->pMethods->xClose(real(file));
}
int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    event("write", pathOf(file));
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    event("truncate", pathOf(file));
    return real(file)->pMethods->xTruncate(real(file), size);
}
int xSync(sqlite3_file* file, int flags) {
    event("sync", pathOf(file));
    return real(file)->pMethods->xSync(real(file), flags);
}
int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}
int xLock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xLock(real(file), level);
}
int xUnlock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xUnlock(real(file), level);
}
int xCheckReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
// Hands back the wrapper rather than the real file, so a caller asking for the file pointer keeps
// going through this layer.
int xFileControl(sqlite3_file* file, int op, void* arg) {
    if (op == SQLITE_FCNTL_FILE_POINTER) {
        *static_cast<sqlite3_file**>(arg) = file;
        return SQLITE_OK;
    }
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int xSectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}
int xDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// Rollback journals only: no shared memory and no memory mapping.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* own = reinterpret_cast<File*>(file);
    // pMethods stays null unless the real open succeeds with methods of its own. This way SQLite
    // never calls this layer's close on a file that was not opened.
    own->base.pMethods = nullptr;
    own->path = name ? name : "";
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    // Only opens that may create a file count as events.
    if (flags & SQLITE_OPEN_CREATE)
        event("open", QString::fromUtf8(own->path));
    const int rc = real_->xOpen(real_, name, own->real, flags, outFlags);
    if (rc == SQLITE_OK && own->real->pMethods)
        own->base.pMethods = &kMethods;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    event("delete", QString::fromUtf8(name));
    return real_->xDelete(real_, name, syncFolder);
}

int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real_->xAccess(real_, name, flags, out);
}

int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real_->xFullPathname(real_, name, size, out);
}

} // namespace

void killAtFileEvent(int killAt, void (*log)(int, const char*, const QString&)) {
    killAt_ = killAt;
    log_ = log;
    count_ = 0;
    // Only the first call builds and registers the layer; later calls just reset the kill number,
    // log and count.
    if (!real_) {
        real_ = sqlite3_vfs_find(nullptr);
        // Copying the default VFS keeps all of its other methods unchanged.
        layer_ = *real_;
        layer_.zName = "killing";
        layer_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        layer_.xOpen = xOpen;
        layer_.xDelete = xDelete;
        layer_.xAccess = xAccess;
        layer_.xFullPathname = xFullPathname;
        // Registered as the new default, so connections opened afterwards without a named VFS go
        // through it.
        sqlite3_vfs_register(&layer_, 1);
    }
    store::observeFileEvents(event);
}

void killAtFileEventOn(const QString& part) {
    // Clears the kill number and the log, so only the path match can kill.
    killAtFileEvent(0, nullptr);
    killOn_ = part;
}

int fileEventCount() {
    return count_;
}

} // namespace marubo::test
