/*
 * PrintedProgress prints a line through print_ when advance() is called at least intervalMs_ after
 * begin() or after the last line. end() prints a last line only if one was already printed, so
 * short work prints nothing.
 */
#include "Progress.h"

namespace marubo::exchange {

PrintedProgress::PrintedProgress(const QString& label, std::function<void(const QString&)> print,
                                 int intervalMs)
    : label_(label), print_(std::move(print)), intervalMs_(intervalMs) {}

void PrintedProgress::begin(qint64 total) {
    total_ = total;
    printed_ = false;
    lastShown_ = 0;
    clock_.start();
}

bool PrintedProgress::advance(qint64 done) {
    // An invalid clock means begin() was not called, so nothing is printed. lastShown_ is 0 after
    // begin(), so with 1000 ms the first line comes at the first advance() 1000 ms or more after
    // begin().
    if (clock_.isValid() && clock_.elapsed() - lastShown_ >= intervalMs_)
        show(done);
    return true;
}

void PrintedProgress::end(qint64 done) {
    if (printed_)
        show(done);
}

void PrintedProgress::show(qint64 done) {
    lastShown_ = clock_.elapsed();
    printed_ = true;
    // A total of 0 means it is not known, so the line shows only the count done.
    if (total_ > 0)
        print_(QStringLiteral("%1 %2 / %3").arg(label_).arg(done).arg(total_));
    else
        print_(QStringLiteral("%1 %2").arg(label_).arg(done));
}

} // namespace marubo::exchange
