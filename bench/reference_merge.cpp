// The benchmark's reference merge (EfficientMerge.h) as a program of its own,
// so that it can be timed against the batch command `marubo-merge`, process
// against process:
//   bench_reference_merge A_FOLDER WORK_FOLDER
// WORK_FOLDER must hold the work tables (a copy of a work folder `marubo-merge`
// made). Prints the voucher lines appended per department; status 1 on an error.

#include "EfficientMerge.h"
#include "PlainSqlite.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: bench_reference_merge A_FOLDER WORK_FOLDER\n");
        return 2;
    }
    try {
        for (const bench::ReferenceDepartment& department :
             bench::efficientMerge(arguments[0], arguments[1]))
            std::printf("department %lld: %lld lines appended\n", department.number,
                        department.appended);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
