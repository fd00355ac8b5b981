/*
 * Keeps one atomic process-wide observer and hands each announced event to it; with none set,
 * events are dropped.
 */
#include "FileEvents.h"

#include <atomic>

namespace marubo::store {

namespace {
std::atomic<FileEventObserver> observer{nullptr};
} // namespace

void observeFileEvents(FileEventObserver newObserver) {
    observer = newObserver;
}

void fileEvent(const char* event, const QString& path) {
    if (const FileEventObserver current = observer.load())
        current(event, path);
}

} // namespace marubo::store
