// restore-child START_FOLDER RUN KILL_AT [--log]
// A restore, as `marubo-merge --restore RUN` makes it, in a process that kills
// itself just before its KILL_AT-th change to a file (never when 0), or, for
// KILL_AT "on:PART", its first change to a file whose path contains PART. It
// prints the number of file events it made; with --log, every event on
// standard error.

#include "merge/RestoreRun.h"
#include "support/KillingFileLayer.h"
#include "util/UserError.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

void printEvent(int count, const char* event, const QString& path) {
    QTextStream(stderr) << count << '\t' << event << '\t' << path << Qt::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    // KILL_AT is a count, or "on:" and a part of the path of the file to stop at.
    if (arguments[3].startsWith(QStringLiteral("on:")))
        marubo::test::killAtFileEventOn(arguments[3].mid(3));
    else
        marubo::test::killAtFileEvent(arguments[3].toInt(),
                                      arguments.contains(QStringLiteral("--log")) ? printEvent
                                                                                  : nullptr);
    const QString start = arguments[1];
    marubo::RunHistory history(start);
    try {
        marubo::restoreRun(history, arguments[2].toInt(),
                           QDir(start).filePath(QStringLiteral("WKData")), 3000);
    } catch (const marubo::UserError& error) {
        QTextStream(stdout) << error.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << marubo::test::fileEventCount() << Qt::endl;
    return 0;
}
