// Times the batch merge of a sample (10 departments of 10 sub-departments by
// default, about 200,000 voucher lines in all, a fifth of them common lines
// with allocation ratios) against a plain SQLite merge of the same rules
// (PlainMerge.h), and checks in the same run that both leave the same A level,
// row for row, and count the same lines. Prints as its last line
//   ratio merge <ours / reference>
// and ends with status 1 when the merge did not complete or the two differ.
//
// Usage: bench_merge [--vouchers V] [--departments N] [--subdepartments M]
//                    [--rounds R] [--scaling] [V]
//   V   vouchers per department (default 9999: about 20,000 lines, and as many
//       voucher numbers as a department's block in the A level holds)
//   R   times both merges run, one after the other; the best time of each counts
//   --scaling  also merges twice the departments (twice the lines, an A level
//              twice as large) and says how time and memory grew
// Small data sets show the fixed cost of a department, for example
//   bench_merge --departments 20 --vouchers 5

#include "ALevelRows.h"
#include "PlainMerge.h"
#include "PlainSqlite.h"
#include "app/MainState.h"
#include "merge/MergeRun.h"
#include "sample/SampleDataSets.h"
#include "select/BumonSelection.h"
#include "store/DataSetFile.h"
#include "store/FileBackup.h"
#include "util/UserError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace marubo;

namespace {

struct Options {
    int vouchers = 9999;
    int departments = 10;
    int subDepartments = 10;
    int rounds = 1;
    bool scaling = false;
};

class Answers : public MainPrompts, public MergeUi {
public:
    explicit Answers(TDM& dm) : selection_(dm) {}
    void showMessage(const QString& text) override { last = text; }
    bool confirm(const QString&) override { return true; }
    bool selectSubDepartments(const DepartmentInTurn&) override {
        selection_.activate();
        selection_.close();
        return true;
    }
    void progress(qsizetype, qsizetype) override {}
    void processEvents() override {}
    QString last;

private:
    BumonSelection selection_;
};

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Resident memory in megabytes, as /proc/self/status says it: "VmRSS" now,
// "VmHWM" the peak since the last reset; -1 where the system does not say.
double memoryMb(const char* which) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(which))
            return line.mid(qsizetype(std::strlen(which))).trimmed().split(' ').first().toDouble() /
                   1024.0;
    return -1;
}
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Timing {
    double wall = 1e100, cpu = 1e100;
    void keepBest(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

struct Sample {
    QTemporaryDir root;
    sample::SampleSummary summary;
    QString start, referenceALevel, referenceWork;
    Timing ours, reference;
    double peakMb = -1, growthMb = -1; // the peak during our merge, and how far above its start
    QList<DepartmentResult> oursResults;
    QList<bench::PlainDepartment> referenceResults;
};

void makeSample(Sample& s, const Options& options, int vouchers) {
    sample::SampleOptions sampleOptions;
    sampleOptions.departments = options.departments;
    sampleOptions.subDepartments = options.subDepartments;
    sampleOptions.vouchers = vouchers;
    sampleOptions.commonPercent = 20;
    sampleOptions.commonLinesAllocated = true;
    const QDir root(s.root.path());
    s.summary = sample::writeSampleDataSets(root.filePath(QStringLiteral("sample")), sampleOptions);
    s.start = root.filePath(QStringLiteral("start"));
    s.referenceALevel = root.filePath(QStringLiteral("referenceA"));
    s.referenceWork = root.filePath(QStringLiteral("referenceWork"));
    for (const QString& folder : {s.start, s.referenceALevel, s.referenceWork})
        QDir().mkpath(folder);
    // The reference merges into a copy of the A level as the sample wrote it.
    QFile::copy(store::tablesFilePath(s.summary.aLevel), store::tablesFilePath(s.referenceALevel));
}

// Our merge, as the batch command runs it; only the run itself is timed, not
// the start-up that opens the A level and makes the work folder. The run keeps
// no record: saving the A level before it is a copy of a whole file that the
// reference does not make (measured on its own, see savingTheALevel).
bool runOurs(Sample& s, bool firstRound) {
    const QString before = QDir::currentPath();
    QDir::setCurrent(s.start);
    bool completed = false;
    {
        TDM dm;
        Answers answers(dm);
        MainState state(dm, answers);
        state.FormCreate();
        state.rememberedPath();
        state.init(s.summary.aLevel);
        state.prepareWorkFolder();
        if (firstRound) // the reference starts from a work folder made the same way
            QFile::copy(store::tablesFilePath(state.workFolder()),
                        store::tablesFilePath(s.referenceWork));
        MergeRun run(dm, state.Bumon, answers, MergeRun::Options{.recorded = false});
        resetPeakMemory();
        const double before = memoryMb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        const MergeRun::Outcome outcome = run.run();
        s.ours.keepBest(timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu);
        s.peakMb = std::max(s.peakMb, memoryMb("VmHWM:"));
        s.growthMb = std::max(s.growthMb, memoryMb("VmHWM:") - before);
        completed = outcome == MergeRun::Outcome::Completed;
        if (!completed)
            std::fprintf(stderr, "our merge did not complete: %s\n", qPrintable(answers.last));
        s.oursResults = run.results();
    }
    QDir::setCurrent(before);
    return completed;
}

void runReference(Sample& s) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    s.referenceResults = bench::plainMerge(s.referenceALevel, s.referenceWork);
    s.reference.keepBest(timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu);
}

// What differs between the two merges' results, empty when nothing does.
QString differences(const Sample& s) {
    QStringList found;
    QList<const DepartmentResult*> merged;
    for (const DepartmentResult& result : s.oursResults)
        if (result.outcome == DepartmentResult::Outcome::Merged)
            merged << &result;
    if (merged.size() != s.referenceResults.size())
        return QStringLiteral("departments merged: ours %1, reference %2")
            .arg(merged.size())
            .arg(s.referenceResults.size());
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const DepartmentResult& ours = *merged[i];
        const bench::PlainDepartment& plain = s.referenceResults[i];
        const LinesNotCarried& lines = ours.notCarried;
        const std::array<qint64, 5> counts{lines.numberTooLarge, lines.untagged, lines.negativeTag,
                                           lines.notSelected, lines.commonWithoutShare};
        if (ours.number != plain.number || ours.written.appended != plain.appended ||
            counts != plain.notCarried)
            found << QStringLiteral("department %1: appended %2 / %3, lines not carried differ: %4")
                         .arg(ours.number)
                         .arg(ours.written.appended)
                         .arg(plain.appended)
                         .arg(counts != plain.notCarried ? QStringLiteral("yes")
                                                         : QStringLiteral("no"));
    }
    const bench::ALevelComparison rows = bench::compareALevels(s.summary.aLevel, s.referenceALevel);
    if (!rows.difference.isEmpty())
        found << QStringLiteral("A levels differ: ") + rows.difference;
    else
        std::printf("A level: %lld rows of Mkamoku, Mkamoku2, Mhojokamoku and denpyou1, the same "
                    "row for row\n",
                    rows.rows);
    return found.join(u'\n');
}

// What a real run adds before its first department: the A level saved whole.
double savingTheALevel(const Sample& s) {
    const QString copy = QDir(s.start).filePath(QStringLiteral("saved.sqlite"));
    QElapsedTimer timer;
    timer.start();
    store::backupFile(store::tablesFilePath(s.summary.aLevel), copy, 5000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(copy);
    return seconds;
}

struct Measure {
    qint64 lines = 0;
    double ours = 0, reference = 0, peakMb = 0, growthMb = 0;
    bool same = false;
};

Measure measure(const Options& options) {
    Sample s;
    makeSample(s, options, options.vouchers);
    bool completed = true;
    for (int round = 0; round < options.rounds && completed; ++round) {
        completed = runOurs(s, round == 0);
        if (completed)
            runReference(s);
    }
    if (!completed)
        return {};
    const QString different = differences(s);
    qint64 appended = 0;
    for (const bench::PlainDepartment& department : s.referenceResults)
        appended += department.appended;
    const qsizetype departments = std::max<qsizetype>(1, s.referenceResults.size());
    std::printf("%d departments of %d sub-departments, %lld B-level voucher lines, %lld "
                "appended to the A level\n",
                options.departments, options.subDepartments, s.summary.voucherLines, appended);
    std::printf("ours      %.3f s (cpu %.3f s), %.1f ms a department, peak memory %.1f MB "
                "(%.1f MB above the start of the run)\n",
                s.ours.wall, s.ours.cpu, s.ours.wall * 1000 / departments, s.peakMb, s.growthMb);
    std::printf("reference %.3f s (cpu %.3f s), %.1f ms a department\n", s.reference.wall,
                s.reference.cpu, s.reference.wall * 1000 / departments);
    std::printf("ratio cpu %.2f\n", s.ours.cpu / s.reference.cpu);
    std::printf("saving the A level before a run (a real run's record, left out above): %.3f s\n",
                savingTheALevel(s));
    if (!different.isEmpty())
        std::fprintf(stderr, "THE TWO MERGES DIFFER\n%s\n", qPrintable(different));
    return {s.summary.voucherLines, s.ours.wall, s.reference.wall, s.peakMb, s.growthMb,
            different.isEmpty()};
}

int intOption(QStringList& arguments, const QString& name, int fallback) {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    const int value = std::max(1, arguments[at + 1].toInt());
    arguments.remove(at, 2);
    return value;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    Options options;
    options.scaling = arguments.removeAll(QStringLiteral("--scaling")) > 0;
    options.vouchers = intOption(arguments, QStringLiteral("--vouchers"), options.vouchers);
    options.departments =
        intOption(arguments, QStringLiteral("--departments"), options.departments);
    options.subDepartments =
        intOption(arguments, QStringLiteral("--subdepartments"), options.subDepartments);
    options.rounds = intOption(arguments, QStringLiteral("--rounds"), options.rounds);
    if (!arguments.isEmpty())
        options.vouchers = std::max(1, arguments.first().toInt());
    try {
        const Measure base = measure(options);
        if (base.lines == 0 || !base.same)
            return 1;
        if (options.scaling) {
            Options doubled = options;
            doubled.departments *= 2;
            const Measure twice = measure(doubled);
            if (twice.lines == 0 || !twice.same)
                return 1;
            std::printf("scaling: %.2fx the lines took %.2fx the time (reference %.2fx), "
                        "memory above the start of the run %.1f MB -> %.1f MB\n",
                        double(twice.lines) / base.lines, twice.ours / base.ours,
                        twice.reference / base.reference, base.growthMb, twice.growthMb);
        }
        std::printf("ratio merge %.2f\n", base.ours / base.reference);
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
