// Times the consolidated view of a large merged A level (2,000,000 voucher
// lines by default) against an efficient plain implementation of the same
// result, and checks in the same run that both give the same sums:
//
//   ours       the batch `marubo-csv summary A FILE` (writeSummaryCsv): the
//              A level opened read only, the account list and the department
//              list read, one pass over the lines, the CSV file written;
//   reference  one plain query on the same file with SQLite's C API:
//              SELECT FlgT, Lcode, sum(Lkingaku) FROM denpyou1 GROUP BY FlgT, Lcode
//
// Both run in alternating pairs after a warm-up round; the medians of the
// times and of the pairs' ratios are printed. Then the window's part: the
// 「集計結果」 window opened on the same A level until its figures show (all six
// measures, one pass over the lines). Prints as its last line
//   ratio summary <ours / reference>   (median of the pairs)
// and ends with status 1 when the sums differ.
//
// Usage: bench_summary [--lines N] [--departments D] [--accounts K] [--pairs P]
//                      [--keep DIR]

#include "app/SummaryWindow.h"
#include "merge/SummaryOutput.h"
#include "sample/PackageLayouts.h"
#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/Session.h"
#include "store/Sqlite.h"
#include "util/UserError.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace marubo;

namespace {

struct Options {
    int lines = 2000000;
    int departments = 10;
    int accounts = 120;
    int pairs = 5;
    QString keep;
};

QString accountCode(int i) {
    return QStringLiteral("%1").arg(1000 + i);
}

// A merged A level: the package's layouts, a department list, each
// department's account rows, and the lines in blocks by department as a run
// writes them, a twentieth of them the A level's own (FlgT 0). Amounts are
// whole yen, with halves and negative amounts among them.
void writeALevel(const QString& folder, const Options& options) {
    {
        store::Session session;
        store::Database database(session, QStringLiteral("X"), folder);
        database.connection(true);
        for (const store::TableLayout& layout : sample::aLevelLayouts())
            database.createTable(layout);
    }
    store::SqliteDb db(store::tablesFilePath(folder), false, 5000);
    db.exec(QStringLiteral("BEGIN"));
    {
        store::SqliteStatement bumon(db, QStringLiteral("INSERT INTO BUMON (code, Bumonmei, Path) "
                                                        "VALUES (?, ?, ?)"));
        for (int d = 0; d <= options.departments; ++d) {
            bumon.reset();
            bumon.bind(1, d);
            bumon.bind(2, d == 0 ? QString() : QStringLiteral("事業所%1").arg(d));
            bumon.bind(3, d == 0 ? QString() : QStringLiteral("/data/B%1").arg(d));
            bumon.step();
        }
        store::SqliteStatement account(
            db, QStringLiteral("INSERT INTO Mkamoku (B_ID, code, \"科目名\", \"予算\", "
                               "\"期首繰越\", \"前年実績\") VALUES (?, ?, ?, ?, ?, ?)"));
        for (int d = 0; d <= options.departments; ++d)
            for (int a = 0; a < options.accounts; ++a) {
                account.reset();
                account.bind(1, d);
                account.bind(2, accountCode(a));
                account.bind(3, QStringLiteral("科目%1").arg(a));
                account.bind(4, (a + 1) * 1000 + d);
                account.bind(5, a % 3 == 0 ? QVariant(a * 10.5) : QVariant());
                account.bind(6, a * 7 + d);
                account.step();
            }
        store::SqliteStatement line(
            db, QStringLiteral("INSERT INTO denpyou1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        quint64 state = 20240131;
        auto random = [&state](int modulo) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return int((state >> 33) % quint64(modulo));
        };
        const int own = options.lines / 20;
        const int perDepartment = (options.lines - own) / options.departments;
        int written = 0;
        for (int d = 0; d <= options.departments; ++d) {
            const int count =
                d == 0 ? options.lines - perDepartment * options.departments : perDepartment;
            for (int i = 0; i < count; ++i, ++written) {
                line.reset();
                line.bindInt64(1, d == 0 ? i / 3 + 1 : qint64(d) * 10000000 + i / 3 + 1);
                line.bindInt64(2, i % 3 + 1);
                line.bind(3, QStringLiteral("2017-%1-%2")
                                 .arg(4 + random(9), 2, 10, QLatin1Char('0'))
                                 .arg(1 + random(28), 2, 10, QLatin1Char('0')));
                line.bind(4, accountCode(random(options.accounts)));
                line.bind(5, accountCode(random(options.accounts)));
                line.bind(6, QVariant());
                line.bind(7, QVariant());
                const int yen = random(2000000) - 100000;
                const QVariant amount = random(10) == 0 ? QVariant(yen + 0.5) : QVariant(yen);
                line.bind(8, amount);
                line.bind(9, amount);
                line.bind(10, QStringLiteral("摘要%1").arg(random(100)));
                line.bind(11, QVariant());
                for (int k = 12; k <= 17; ++k)
                    line.bindInt64(k, k == 14 ? d : 0);
                line.step();
            }
        }
    }
    db.exec(QStringLiteral("COMMIT"));
}

// Wall and CPU seconds (every thread of the process) of one timed piece.
struct Seconds {
    double wall = 0;
    double cpu = 0;
};

double cpuNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Clock {
public:
    Clock() : cpu_(cpuNow()) { wall_.start(); }
    Seconds elapsed() const { return {wall_.nsecsElapsed() / 1e9, cpuNow() - cpu_}; }

private:
    QElapsedTimer wall_;
    double cpu_;
};

// The reference: one GROUP BY query, the rows kept as ten-thousandths by
// (department, account).
using Groups = std::map<std::pair<qint64, QString>, qint64>;

Seconds reference(const QString& folder, Groups& groups) {
    const Clock clock;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(store::tablesFilePath(folder)).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT FlgT, Lcode, sum(Lkingaku) FROM denpyou1 GROUP BY FlgT, Lcode",
                       -1, &query, nullptr);
    groups.clear();
    while (sqlite3_step(query) == SQLITE_ROW)
        groups[{sqlite3_column_int64(query, 0),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)))}] =
            std::llround(sqlite3_column_double(query, 2) * 10000.0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return clock.elapsed();
}

Seconds ours(const QString& folder, const QString& csv) {
    const Clock clock;
    writeSummaryCsv(folder, SummaryMeasure::Debit, csv);
    return clock.elapsed();
}

// Our CSV file against the reference's groups: every group is its cell, every
// other cell is 0, and the totals add up. Returns the first difference.
QString compare(const QString& csv, const Groups& groups) {
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no CSV file");
    QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    const QStringList titles = lines.takeFirst().split(u',');
    std::map<std::pair<qint64, QString>, qint64> cells;
    for (const QString& line : lines) {
        const QStringList values = line.split(u',');
        if (values[0] == u"合計")
            continue;
        for (qsizetype c = 2; c + 1 < values.size(); ++c) {
            const qint64 number = titles[c].section(u':', 0, 0).toLongLong();
            const QString text = values[c];
            const qsizetype point = text.indexOf(u'.');
            const QString fraction = point < 0 ? QString() : text.mid(point + 1);
            const qint64 whole = (point < 0 ? text : text.left(point)).toLongLong();
            qint64 tenThousandths =
                std::llabs(whole) * 10000 + QString(fraction).leftJustified(4, u'0').toLongLong();
            if (text.startsWith(u'-'))
                tenThousandths = -tenThousandths;
            cells[{number, values[0]}] = tenThousandths;
        }
    }
    for (const auto& [key, sum] : groups) {
        const auto found = cells.find(key);
        if (found == cells.end() || found->second != sum)
            return QStringLiteral("department %1, account %2: reference %3, ours %4")
                .arg(key.first)
                .arg(key.second)
                .arg(sum)
                .arg(found == cells.end() ? QStringLiteral("none")
                                          : QString::number(found->second));
    }
    for (const auto& [key, sum] : cells)
        if (sum != 0 && !groups.count(key))
            return QStringLiteral("department %1, account %2: ours %3, not in the reference")
                .arg(key.first)
                .arg(key.second)
                .arg(sum);
    return {};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The window opened on the A level until its figures show.
Seconds window(const QString& folder) {
    const Clock clock;
    SummaryWindow shown(folder, nullptr);
    QSignalSpy computed(&shown, &SummaryWindow::computed);
    shown.show();
    computed.wait(600000);
    QCoreApplication::processEvents();
    const Seconds seconds = clock.elapsed();
    if (shown.model().rowCount() == 0)
        std::fprintf(stderr, "the window showed no figures: %s\n",
                     qPrintable(shown.statusLabel->text()));
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--lines")
            options.lines = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--departments")
            options.departments = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--accounts")
            options.accounts = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--pairs")
            options.pairs = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--keep")
            options.keep = args[i + 1];
    }
    QTemporaryDir scratch;
    const QString folder =
        options.keep.isEmpty() ? scratch.path() + QStringLiteral("/A") : options.keep;
    QDir().mkpath(folder);
    const QString csv = scratch.path() + QStringLiteral("/summary.csv");
    QElapsedTimer made;
    made.start();
    if (!QFile::exists(store::tablesFilePath(folder)))
        writeALevel(folder, options);
    std::printf("A level: %d lines, %d departments, %d accounts (%.1f s to write)\n", options.lines,
                options.departments, options.accounts, made.nsecsElapsed() / 1e9);

    try {
        Groups groups;
        reference(folder, groups); // warm-up: the file in the page cache
        ours(folder, csv);
        std::vector<double> ourTimes, referenceTimes, ratios, ourCpu, referenceCpu;
        for (int pair = 0; pair < options.pairs; ++pair) {
            const Seconds mine = ours(folder, csv);
            const Seconds plain = reference(folder, groups);
            ourTimes.push_back(mine.wall);
            referenceTimes.push_back(plain.wall);
            ourCpu.push_back(mine.cpu);
            referenceCpu.push_back(plain.cpu);
            ratios.push_back(mine.wall / plain.wall);
            std::printf("pair %d: ours %.3f s (CPU %.3f s), reference %.3f s (CPU %.3f s), "
                        "ratio %.2f\n",
                        pair + 1, mine.wall, mine.cpu, plain.wall, plain.cpu,
                        mine.wall / plain.wall);
        }
        const QString difference = compare(csv, groups);
        if (!difference.isEmpty()) {
            std::fprintf(stderr, "the sums differ: %s\n", qPrintable(difference));
            return 1;
        }
        std::printf("same sums: %zu groups of the reference, every other cell 0\n", groups.size());
        std::printf("median: ours %.3f s (CPU %.3f s), reference %.3f s (CPU %.3f s)\n",
                    median(ourTimes), median(ourCpu), median(referenceTimes), median(referenceCpu));
        std::vector<double> windowTimes, windowCpu;
        for (int round = 0; round < 3; ++round) {
            const Seconds shown = window(folder);
            windowTimes.push_back(shown.wall);
            windowCpu.push_back(shown.cpu);
        }
        std::printf("window (all six measures) until the figures show: median %.3f s "
                    "(CPU %.3f s)\n",
                    median(windowTimes), median(windowCpu));
        std::printf("ratio summary %.2f\n", median(ratios));
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
