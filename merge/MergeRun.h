#pragma once

#include "Department.h"
#include "DepartmentList.h"
#include "DepartmentResult.h"
#include "DepartmentSources.h"
#include "MergeUi.h"
#include "RunHistory.h"
#include "RunReport.h"
#include "UnlistedDepartments.h"
#include "store/DataModule.h"

#include <QList>
#include <QMap>
#include <functional>
#include <optional>

namespace marubo {

// The merge run: for each department of the A level's list, in order, builds
// its work data from the sub-departments chosen for it and replaces its previous
// contribution to the A level (account masters tagged B_ID = d, voucher lines
// tagged FlgT = d, d being the row's position in the list, counted from 1).
//
// A department's replacement is one transaction on the A level: it is written
// whole or not at all. A department whose selection is cancelled is skipped.
// Checks that find data the run cannot merge correctly stop it at the
// department concerned, with a message, before anything of it is written.
//
// Before it writes anything, a run saves what it may change as a record of its
// own beside the work folder (see RunHistory), and keeps its report there; a
// run on copies (a dry run) keeps no record.
//
// The A level and the list must agree: rows of department numbers the list
// does not have are named in the confirmation, and the run goes ahead only
// when the person agrees to remove them first (MergeUi::confirmRemoval).
class MergeRun {
public:
    struct Options {
        bool recorded = true; // save what the run may change, and keep its record
        bool trial = false;   // a dry run on copies: its questions and messages say so
        // The user's folder for a folder the list names: a dry run's list
        // names copies, and what the A level records of its departments' folders
        // speaks of the originals.
        std::function<QString(const QString&)> originalFolder = nullptr;
    };

    // `departments` is the A level's department list (BUMON, code > 0), open.
    MergeRun(TDM& dm, store::Table& departments, MergeUi& ui, Options options);
    MergeRun(TDM& dm, store::Table& departments, MergeUi& ui)
        : MergeRun(dm, departments, ui, Options{}) {}

    enum class Outcome {
        Completed, // the completion message was shown
        Declined,  // the confirmation was not answered yes
        Stopped,   // a check stopped or refused the run after its message
    };
    // Runs the merge. Engine errors propagate; what was merged before stays.
    Outcome run();

    // Voucher lines appended to the A level by the last run.
    qint64 total() const { return total_; }
    // What the last run did with each department it reached, in list order;
    // when it stopped, every department after that one follows as NotReached.
    const QList<DepartmentResult>& results() const { return results_; }
    // Departments the last run skipped because their folder does not exist.
    qsizetype missingFolders() const;
    // The rows of department numbers not in the list that the last run removed.
    const QList<UnlistedDepartment>& removed() const { return removed_; }
    // The reconciliation report of the last run.
    RunReport report() const { return RunReport::of(results_, removed_, options_.trial); }
    // The record of the last run, when it got as far as saving one.
    const std::optional<RunRecord>& record() const { return record_; }

    // The start-up directory of a work folder: where its records are kept.
    static QString startFolderOf(const QString& workFolder);

    // The question asked before the run; a dry run's says that it is one.
    static QString confirmationText(bool trial = false);

private:
    QList<ListedDepartment> listedDepartments();
    QString problemBeforeRun(const QList<ListedDepartment>& listed);
    void noteNotReached(const QList<ListedDepartment>& listed);
    bool confirmed(const QList<UnlistedDepartment>& unlisted);
    QString originalFolder(const QString& listedPath) const;
    void noteRowsFromOtherFolder(DepartmentResult& result) const;
    QStringList bLevelFolders();
    // Each department number with the path the list gives it.
    QMap<qint64, QString> listedPaths(const QList<ListedDepartment>& listed) const;
    QString interruptedWorkProblem();
    QStringList mergedDepartments() const;
    void noteMerged();
    void finishRecord(const QString& outcome);
    void oneDepartment(qsizetype index, qsizetype count, DepartmentResult& result);
    void checkCountedOnce(const DepartmentResult& department);
    // Builds the department's work data; says how its work lines lie.
    WorkLineOrder buildWorkData(DepartmentInput& department, DepartmentResult& result);
    QString completionText() const;

    TDM& dm_;
    store::Table& departments_;
    MergeUi& ui_;
    Options options_;
    qint64 total_ = 0;
    QList<DepartmentResult> results_;
    QList<UnlistedDepartment> removed_;
    QMap<qint64, DepartmentSource> sources_; // as the A level recorded them before the run
    std::optional<RunRecord> record_;
};

} // namespace marubo
