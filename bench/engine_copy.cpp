// Copies voucher lines row by row through the engine (one transaction, in the
// order of index "hizuke"), once through tables and once through a RowReader
// and a RowWriter, and the same rows with one INSERT ... SELECT in SQLite, and
// prints the ratio of the tables' time to that one as its last line:
//   ratio engine_copy <engine / reference>
// Usage: bench_engine_copy [rows]   (default 200000)

#include "Vouchers.h"

#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/RowReader.h"
#include "store/RowWriter.h"
#include "store/Session.h"
#include "store/SqlScript.h"
#include "store/Sqlite.h"
#include "store/Table.h"
#include "store/Transaction.h"
#include "store/WorkScripts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace marubo::store;

namespace {

// Copies row by row through Table, reading in "hizuke" index order and posting each appended row.
// The timer also covers opening and closing.
double engineCopy(Session& session, Database& database) {
    QElapsedTimer timer;
    timer.start();
    // All appends fall in this one transaction and are committed after both tables are closed.
    Transaction transaction(database);
    Table source(session, database.name(), QStringLiteral("source"));
    // Index order here matches the reference's ORDER BY hizuke, SNo, Sub_No.
    source.setIndexName(QStringLiteral("hizuke"));
    Table target(session, database.name(), QStringLiteral("engine_target"));
    source.open();
    target.open();
    const qsizetype fields = source.fieldCount();
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (qsizetype i = 0; i < fields; ++i)
            target.field(i).setValue(source.field(i).value());
        target.post();
    }
    target.close();
    source.close();
    transaction.commit();
    return timer.nsecsElapsed() / 1e9;
}

// The same copy through RowReader and RowWriter, with the same transaction, index and order of
// open, close and commit.
double rowsCopy(Database& database) {
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(database);
    RowReader source(database, QStringLiteral("source"));
    source.setIndexName(QStringLiteral("hizuke"));
    RowWriter target(database, QStringLiteral("rows_target"));
    source.open();
    target.open();
    const qsizetype fields = source.fieldCount();
    // next() both advances and reports whether a row is there.
    while (source.next()) {
        target.copyFields(source, fields);
        target.insert();
    }
    target.close();
    source.close();
    transaction.commit();
    return timer.nsecsElapsed() / 1e9;
}

// The reference: one INSERT ... SELECT inside BEGIN and COMMIT on the raw connection.
double referenceCopy(SqliteDb& db) {
    QElapsedTimer timer;
    timer.start();
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral(
        "INSERT INTO reference_target SELECT * FROM source ORDER BY hizuke, SNo, Sub_No"));
    db.exec(QStringLiteral("COMMIT"));
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Defaults to 200000 rows; a non-number or non-positive count becomes 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;
    QTemporaryDir folder;
    Session session;
    Database database(session, QStringLiteral("BENCH"), folder.path());
    database.connection(true);
    // All four tables share one layout, which keeps the positional copies and SELECT * aligned.
    for (const char* name : {"source", "engine_target", "rows_target", "reference_target"})
        database.createTable(marubo::bench::voucherLayout(QString::fromLatin1(name)));
    SqliteDb raw(tablesFilePath(folder.path()), false, 5000);
    // Plain descriptions: awkwardTexts keeps its default of false.
    marubo::bench::fillVouchers(raw, QStringLiteral("source"), rows);

    double bestEngine = 1e9, bestRows = 1e9, bestReference = 1e9;
    // Three rounds; each copy's fastest time is kept.
    for (int round = 0; round < 3; ++round) {
        raw.exec(QStringLiteral("DELETE FROM reference_target"));
        bestReference = std::min(bestReference, referenceCopy(raw));
        // Each engine copy follows a database close and a DELETE through the raw connection, so it
        // writes into an empty target.
        database.close();
        raw.exec(QStringLiteral("DELETE FROM engine_target"));
        bestEngine = std::min(bestEngine, engineCopy(session, database));
        database.close();
        raw.exec(QStringLiteral("DELETE FROM rows_target"));
        bestRows = std::min(bestRows, rowsCopy(database));
    }
    // The three copies hold the same rows, value for value.
    for (const char* target : {"engine_target", "rows_target"}) {
        // EXCEPT gives the target's rows absent from the reference. It ignores order and
        // duplicates, so the row count is checked as well.
        SqliteStatement differ(
            raw, QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT count(*) FROM "
                                "(SELECT * FROM %1 EXCEPT SELECT * FROM reference_target))")
                     .arg(QLatin1String(target)));
        differ.step();
        // The count must equal rows, and no row may be missing from the reference.
        if (differ.columnInt64(0) != rows || differ.columnInt64(1) != 0) {
            std::fprintf(stderr, "%s: %lld rows, %lld not in the reference\n", target,
                         differ.columnInt64(0), differ.columnInt64(1));
            return 1;
        }
    }
    std::printf("rows %d\n", rows);
    std::printf("engine row by row   %.3f s (%.2f us/row)\n", bestEngine, bestEngine * 1e6 / rows);
    std::printf("RowReader/RowWriter %.3f s (%.2f us/row), ratio %.2f\n", bestRows,
                bestRows * 1e6 / rows, bestRows / bestReference);
    std::printf("INSERT ... SELECT   %.3f s (%.2f us/row)\n", bestReference,
                bestReference * 1e6 / rows);
    // The last line is the Table copy over the reference. The RowReader/RowWriter ratio appears
    // only on its own line above.
    std::printf("ratio engine_copy %.2f\n", bestEngine / bestReference);
    return 0;
}
