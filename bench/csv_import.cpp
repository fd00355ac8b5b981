// Imports a CSV file of voucher lines (100,000 by default, written by the
// grids' export) into a table with exchange::importCsv, and the same file with
// a plain reader and one prepared INSERT in one transaction, checks that both
// tables hold the same rows, and prints the ratio of the two times last:
//   ratio csv_import <ours / reference>
// Usage: bench_csv_import [rows]

#include "Vouchers.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"

#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/Session.h"
#include "store/SqlScript.h"
#include "store/Sqlite.h"
#include "store/Table.h"
#include "store/WorkScripts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace marubo;
using namespace marubo::store;

namespace {

// Counts every problem the import reports, so main can stop on the first round that has any.
class CountedReports : public exchange::ImportReports {
public:
    // Every unknown column title is printed and counted.
    void unknownColumn(const QString& title) override {
        std::fprintf(stderr, "unknown column %s\n", qPrintable(title));
        ++count;
    }
    // The count rises for every refused line, but only the first five messages are printed.
    void refusedLine(qint64, const QString& message) override {
        if (count++ < 5)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    int count = 0;
};

// Pairs each field's index with its name, used for both names the column takes. The file's titles
// are the field names the export wrote.
QList<exchange::ExchangeColumn> columnsOf(const TableLayout& layout) {
    QList<exchange::ExchangeColumn> columns;
    for (qsizetype i = 0; i < layout.fields.size(); ++i)
        columns << exchange::ExchangeColumn{i, layout.fields[i].name, layout.fields[i].name};
    return columns;
}

// The time includes making the session and opening and closing the table, not only importCsv.
double ourImport(const QString& folder, const QString& file, int& problems) {
    QElapsedTimer timer;
    timer.start();
    Session session;
    Table target(session, folder, QStringLiteral("ours"));
    target.open();
    exchange::Progress none;
    CountedReports reports;
    exchange::ImportCount count;
    exchange::importCsv(target, file, columnsOf(target.layout()), none, reports, count);
    // The table is closed before the timer is read, so the work done on closing is counted too.
    target.close();
    problems = reports.count;
    return timer.nsecsElapsed() / 1e9;
}

// The plain way: the whole file decoded at once, lines split at CR LF, values
// at TABs with their quotes taken off, each converted for its column and
// bound to one prepared INSERT.
double referenceImport(SqliteDb& db, const QString& file, const TableLayout& layout) {
    QElapsedTimer timer;
    timer.start();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    // Skips the file's first two bytes before decoding as UTF-16LE; a byte order mark there would
    // otherwise start the title line.
    const QString text = decoder.decode(in.readAll().mid(2));
    // SkipEmptyParts drops the empty piece after the final CR LF.
    const QList<QStringView> lines = QStringView(text).split(u"\r\n", Qt::SkipEmptyParts);
    QStringList marks;
    for (qsizetype i = 0; i < layout.fields.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("BEGIN"));
    SqliteStatement insert(
        db, QStringLiteral("INSERT INTO reference VALUES (%1)").arg(marks.join(u',')));
    // Starts at 1, skipping the first line, which holds the column titles.
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QList<QStringView> values = lines[l].split(u'\t');
        insert.reset();
        // Extra values beyond the layout are ignored, and missing trailing values stay unbound.
        for (qsizetype k = 0; k < values.size() && k < layout.fields.size(); ++k) {
            // Drops the first and last character, the enclosing quotes: "\"001\"" becomes "001".
            const QStringView quoted = values[k].sliced(1, values[k].size() - 2);
            const FieldDef& field = layout.fields[k];
            QVariant bound;
            // An empty value binds NULL, as fillVouchers binds for column 7.
            if (quoted.isEmpty())
                bound = QVariant();
            else if (field.isInteger())
                bound = quoted.toLongLong();
            else if (field.isFloat())
                bound = quoted.toDouble();
            else if (field.type == FieldType::Date) // yyyy/MM/dd, stored as yyyy-MM-dd
                bound = quoted.toString().replace(u'/', u'-');
            else if (quoted.contains(u'"'))
                bound = quoted.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
            else
                bound = quoted.toString();
            // SQLite parameters count from 1.
            insert.bind(int(k + 1), bound);
        }
        insert.step();
    }
    insert.reset();
    db.exec(QStringLiteral("COMMIT"));
    return timer.nsecsElapsed() / 1e9;
}

// Every row of a table, in insertion order, as text.
QStringList rowsOf(SqliteDb& db, const QString& table) {
    // Ordering by rowid gives insertion order, so the lists compare row against row.
    SqliteStatement select(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    QStringList rows;
    while (select.step()) {
        QStringList values;
        for (int c = 0; c < select.columnCount(); ++c) {
            const QVariant v = select.column(c);
            // Prefixing the QVariant type name makes "5" stored as text differ from 5 stored as a
            // number.
            values << (v.isNull() ? QStringLiteral("NULL")
                                  : QStringLiteral("%1:%2").arg(v.typeName(), v.toString()));
        }
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for a non-number, and max raises that and any negative count to 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    QTemporaryDir folder;
    std::printf("folder %s\n", qPrintable(folder.path()));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("vouchers.csv"));
    {
        Session session;
        Database database(session, QStringLiteral("BENCH"), folder.path());
        database.connection(true);
        for (const char* name : {"source", "ours", "reference"})
            database.createTable(bench::voucherLayout(QString::fromLatin1(name)));
        SqliteDb raw(tablesFilePath(folder.path()), false, 5000);
        // Awkward texts put quotes and commas into the exported file, so the quoting paths of both
        // importers run.
        bench::fillVouchers(raw, QStringLiteral("source"), rows, true);
        // The file as the grids export it.
        Table source(session, QStringLiteral("BENCH"), QStringLiteral("source"));
        source.open();
        exchange::Progress none;
        exchange::ExportCount exported;
        exchange::exportCsv(source, columnsOf(source.layout()), {file, QStringLiteral("\t"), true},
                            none, exported);
    }
    // This layout is passed only to referenceImport, for the fields' types and count.
    const TableLayout layout = bench::voucherLayout(QStringLiteral("reference"));

    SqliteDb raw(tablesFilePath(folder.path()), false, 5000);
    double bestOurs = 1e9, bestReference = 1e9;
    // Three rounds, keeping each importer's fastest. Each round empties its table first, so every
    // import writes into an empty table.
    for (int round = 0; round < 3; ++round) {
        raw.exec(QStringLiteral("DELETE FROM reference"));
        bestReference = std::min(bestReference, referenceImport(raw, file, layout));
        raw.exec(QStringLiteral("DELETE FROM ours"));
        int problems = 0;
        bestOurs = std::min(bestOurs, ourImport(folder.path(), file, problems));
        // Any unknown column or refused line ends the run with status 1 before anything is
        // compared.
        if (problems > 0) {
            std::fprintf(stderr, "the import reported %d problems\n", problems);
            return 1;
        }
    }
    const QStringList ours = rowsOf(raw, QStringLiteral("ours"));
    const QStringList reference = rowsOf(raw, QStringLiteral("reference"));
    const QStringList source = rowsOf(raw, QStringLiteral("source"));
    // Comparing with source as well catches a conversion that both importers get wrong in the same
    // way.
    if (ours.size() != rows || ours != reference || ours != source) {
        std::fprintf(stderr, "the imports differ: %lld and %lld rows\n", qint64(ours.size()),
                     qint64(reference.size()));
        // Only the first differing row is printed, as ours, reference and source.
        for (qsizetype i = 0; i < ours.size() && i < reference.size(); ++i)
            if (ours[i] != reference[i] || ours[i] != source[i]) {
                std::fprintf(stderr, "row %lld:\n  %s\n  %s\n  %s\n", qint64(i + 1),
                             qPrintable(ours[i]), qPrintable(reference[i]), qPrintable(source[i]));
                break;
            }
        return 1;
    }
    std::printf("rows %d (the same in both tables and in the source)\n", rows);
    std::printf("exchange import       %.3f s (%.2f us/row)\n", bestOurs, bestOurs * 1e6 / rows);
    std::printf("plain SQLite import   %.3f s (%.2f us/row)\n", bestReference,
                bestReference * 1e6 / rows);
    // Above 1 means the exchange import is slower; for example, 0.90 s over 0.60 s prints 1.50.
    std::printf("ratio csv_import %.2f\n", bestOurs / bestReference);
    return 0;
}
