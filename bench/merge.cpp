// Times the batch merge of a sample (10 departments of 10 sub-departments by
// default, about 200,000 voucher lines in all, a fifth of them common lines
// with allocation ratios) against an efficient plain SQLite merge of the same
// rules (EfficientMerge.h). Before any time is printed it checks that both
// left the same A level (row for row, in the order written, with storage
// classes), the same work tables, and counted the same lines. The two run in
// alternating pairs (ours first, then the reference first, ...); the ratio of
// each pair is printed, and as the last line the median of those ratios:
//   ratio merge <ours / reference>
// It ends with status 1 when the merge did not complete or the two differ.
//
// Usage: bench_merge [--vouchers V] [--departments N] [--subdepartments M]
//                    [--pairs P] [--scaling] [--write-sample DIR] [V]
//   V   vouchers per department (default 9999: about 20,000 lines, and as many
//       voucher numbers as a department's block in the A level holds)
//   P   timed pairs (default 3, at least 3)
//   --scaling  also merges twice the departments (twice the lines, an A level
//              twice as large) and says how time and memory grew
//   --write-sample DIR  only writes the sample's data sets into DIR (for
//              timing the batch command against bench_reference_merge)
// Small data sets show the fixed cost of a department, for example
//   bench_merge --departments 20 --vouchers 5

#include "ALevelRows.h"
#include "EfficientMerge.h"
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
    int pairs = 3;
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
    double wall = 0, cpu = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Sample {
    QTemporaryDir root;
    sample::SampleSummary summary;
    QString start, referenceALevel, referenceWork;
    std::vector<Timing> ours, reference; // one of each a pair
    double peakMb = -1, growthMb = -1;   // the peak during our merge, and how far above its start
    QList<DepartmentResult> oursResults;
    QList<bench::ReferenceDepartment> referenceResults;
};

sample::SampleOptions sampleOptions(const Options& options) {
    sample::SampleOptions sampleOptions;
    sampleOptions.departments = options.departments;
    sampleOptions.subDepartments = options.subDepartments;
    sampleOptions.vouchers = options.vouchers;
    sampleOptions.commonPercent = 20;
    sampleOptions.commonLinesAllocated = true;
    return sampleOptions;
}

void makeSample(Sample& s, const Options& options) {
    const QDir root(s.root.path());
    s.summary = sample::writeSampleDataSets(root.filePath(QStringLiteral("sample")),
                                            sampleOptions(options));
    s.start = root.filePath(QStringLiteral("start"));
    s.referenceALevel = root.filePath(QStringLiteral("referenceA"));
    s.referenceWork = root.filePath(QStringLiteral("referenceWork"));
    for (const QString& folder : {s.start, s.referenceALevel, s.referenceWork})
        QDir().mkpath(folder);
    // The reference merges into a copy of the A level as the sample wrote it.
    QFile::copy(store::tablesFilePath(s.summary.aLevel), store::tablesFilePath(s.referenceALevel));
}

QString ourWorkFolder(const Sample& s) {
    return QDir(s.start).filePath(QStringLiteral("WKData"));
}

// Our merge, as the batch command runs it; only the run itself is timed, not
// the start-up that opens the A level and makes the work folder. The run keeps
// no record: saving the A level before it is a copy of a whole file that the
// reference does not make (measured on its own, see savingTheALevel).
bool runOurs(Sample& s) {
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
        if (!QFileInfo::exists(store::tablesFilePath(s.referenceWork)))
            // The reference starts from a work folder made the same way.
            QFile::copy(store::tablesFilePath(state.workFolder()),
                        store::tablesFilePath(s.referenceWork));
        MergeRun run(dm, state.Bumon, answers, MergeRun::Options{.recorded = false});
        resetPeakMemory();
        const double before = memoryMb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        const MergeRun::Outcome outcome = run.run();
        s.ours.push_back({timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu});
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
    s.referenceResults = bench::efficientMerge(s.referenceALevel, s.referenceWork);
    s.reference.push_back({timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu});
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
        const bench::ReferenceDepartment& plain = s.referenceResults[i];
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
    const bench::ALevelComparison work =
        bench::compareWorkFolders(ourWorkFolder(s), s.referenceWork);
    if (!rows.difference.isEmpty())
        found << QStringLiteral("A levels differ: ") + rows.difference;
    if (!work.difference.isEmpty())
        found << QStringLiteral("work folders differ: ") + work.difference;
    if (found.isEmpty())
        std::printf("same results: %lld rows of the A level's Mkamoku, Mkamoku2, Mhojokamoku and "
                    "denpyou1 in the order written, %lld rows of the last department's work "
                    "tables, the lines not carried\n",
                    rows.rows, work.rows);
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
    double ours = 0, reference = 0, ratio = 0, growthMb = 0;
    bool same = false;
};

Measure measure(const Options& options) {
    Sample s;
    makeSample(s, options);
    // Alternating pairs: ours first, then the reference first, and so on. Our
    // first run writes the selection marks that the reference reads.
    for (int pair = 0; pair < options.pairs; ++pair) {
        const bool oursFirst = pair % 2 == 0;
        if (!oursFirst)
            runReference(s);
        if (!runOurs(s))
            return {};
        if (oursFirst)
            runReference(s);
    }
    const QString different = differences(s);
    if (!different.isEmpty()) {
        std::fprintf(stderr, "THE TWO MERGES DIFFER\n%s\n", qPrintable(different));
        return {};
    }
    qint64 appended = 0;
    for (const bench::ReferenceDepartment& department : s.referenceResults)
        appended += department.appended;
    const qsizetype departments = std::max<qsizetype>(1, s.referenceResults.size());
    std::printf("reference: %s\n", bench::efficientMergeName());
    std::printf("%d departments of %d sub-departments, %lld B-level voucher lines, %lld "
                "appended to the A level\n",
                options.departments, options.subDepartments, s.summary.voucherLines, appended);
    std::vector<double> ratios, cpuRatios, oursWall, referenceWall, oursCpu, referenceCpu;
    for (size_t i = 0; i < s.ours.size(); ++i) {
        const Timing& o = s.ours[i];
        const Timing& r = s.reference[i];
        std::printf("pair %zu (%s first): ours %.3f s (cpu %.3f s), reference %.3f s (cpu %.3f "
                    "s), ratio %.2f\n",
                    i + 1, i % 2 == 0 ? "ours" : "reference", o.wall, o.cpu, r.wall, r.cpu,
                    o.wall / r.wall);
        ratios.push_back(o.wall / r.wall);
        cpuRatios.push_back(o.cpu / r.cpu);
        oursWall.push_back(o.wall);
        referenceWall.push_back(r.wall);
        oursCpu.push_back(o.cpu);
        referenceCpu.push_back(r.cpu);
    }
    std::printf("median    ours %.3f s (cpu %.3f s), %.1f ms a department; reference %.3f s "
                "(cpu %.3f s), %.1f ms a department\n",
                median(oursWall), median(oursCpu), median(oursWall) * 1000 / departments,
                median(referenceWall), median(referenceCpu),
                median(referenceWall) * 1000 / departments);
    std::printf("our peak memory %.1f MB (%.1f MB above the start of the run)\n", s.peakMb,
                s.growthMb);
    std::printf("ratio cpu %.2f (median of the pairs)\n", median(cpuRatios));
    std::printf("saving the A level before a run (a real run's record, left out above): %.3f s\n",
                savingTheALevel(s));
    return {s.summary.voucherLines, median(oursWall), median(referenceWall),
            median(ratios),         s.growthMb,       true};
}

int intOption(QStringList& arguments, const QString& name, int fallback) {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    const int value = std::max(1, arguments[at + 1].toInt());
    arguments.remove(at, 2);
    return value;
}

QString stringOption(QStringList& arguments, const QString& name) {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return {};
    const QString value = arguments[at + 1];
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
    options.pairs = std::max(3, intOption(arguments, QStringLiteral("--pairs"), options.pairs));
    const QString sampleFolder = stringOption(arguments, QStringLiteral("--write-sample"));
    if (!arguments.isEmpty())
        options.vouchers = std::max(1, arguments.first().toInt());
    try {
        if (!sampleFolder.isEmpty()) {
            const sample::SampleSummary summary =
                sample::writeSampleDataSets(sampleFolder, sampleOptions(options));
            std::printf("%s\n", qPrintable(summary.aLevel));
            return 0;
        }
        const Measure base = measure(options);
        if (!base.same)
            return 1;
        if (options.scaling) {
            Options doubled = options;
            doubled.departments *= 2;
            const Measure twice = measure(doubled);
            if (!twice.same)
                return 1;
            std::printf("scaling: %.2fx the lines took %.2fx the time (reference %.2fx), "
                        "memory above the start of the run %.1f MB -> %.1f MB\n",
                        double(twice.lines) / base.lines, twice.ours / base.ours,
                        twice.reference / base.reference, base.growthMb, twice.growthMb);
        }
        std::printf("ratio merge %.2f\n", base.ratio);
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
