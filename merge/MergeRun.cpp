#include "MergeRun.h"

#include "AccountTotals.h"
#include "MergeStop.h"
#include "RunLock.h"
#include "SubDepartments.h"
#include "VoucherCollection.h"
#include "store/Transaction.h"
#include "util/PathText.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <utility>

namespace marubo {

namespace {

const QString kNoDepartments =
    QStringLiteral("集計する部門がありません。部門の一覧を確認してください。");
const QString kOtherProduct =
    QStringLiteral("　　この部門は他の会計ソフトのデータなので閉業処理ができません。");
const QString kStopped = QStringLiteral("併合処理を中断します。");
const QString kOldVersion =
    QStringLiteral("B階層の会計ソフトのバージョンが古いために併合処理が出来ません。");
// A dry run keeps no record: its removal touches only the copy.
QString removalQuestion(bool trial) {
    if (trial)
        return QStringLiteral("試算では、これらの行をA階層の写しから削除して集計します。"
                              "A階層そのものは変わりません。よろしいですか？");
    return QStringLiteral("これらの行をA階層から削除してから集計します（削除した行は、この実行の"
                          "記録から元に戻せます）。よろしいですか？");
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString departmentName(const DepartmentResult& department) {
    return QStringLiteral("部門「%1」（code %2）").arg(department.name).arg(department.number);
}

} // namespace

MergeRun::MergeRun(TDM& dm, store::Table& departments, MergeUi& ui, Options options)
    : dm_(dm), departments_(departments), ui_(ui), options_(options) {}

QString MergeRun::startFolderOf(const QString& workFolder) {
    return QFileInfo(QDir::cleanPath(QDir(workFolder).absolutePath())).absolutePath();
}

QString MergeRun::confirmationText(bool trial) {
    if (trial)
        return QStringLiteral(
            "【試算】B階層のデータをA階層の写しに集計して、集計報告を表示します。\n"
            "A階層とB階層の元のデータは変更しません（部門の選択も保存しません）。");
    return QStringLiteral("B階層のデータをA階層のデータフォルダに集計します");
}

qsizetype MergeRun::missingFolders() const {
    return std::count_if(results_.begin(), results_.end(), [](const DepartmentResult& result) {
        return result.outcome == DepartmentResult::Outcome::MissingFolder;
    });
}

MergeRun::Outcome MergeRun::run() {
    results_.clear();
    removed_.clear();
    sources_.clear();
    total_ = 0;
    record_.reset();
    const qsizetype count = departments_.recordCount();
    if (count == 0) {
        ui_.showMessage(kNoDepartments);
        return Outcome::Stopped;
    }
    // One run per start-up directory and one per A level, from anywhere.
    RunLocks locks(dm_.Database3.directory(), RunLock::runAction());
    QString refusal = locks.acquireStartFolder();
    if (refusal.isEmpty())
        refusal = locks.acquireALevel(dm_.Database1.directory());
    if (refusal.isEmpty() && options_.recorded)
        refusal = interruptedWorkProblem();
    const QList<ListedDepartment> listed = listedDepartments();
    if (refusal.isEmpty())
        refusal = problemBeforeRun(listed);
    if (!refusal.isEmpty()) {
        ui_.showMessage(refusal);
        return Outcome::Stopped;
    }
    sources_ = readDepartmentSources(dm_.Database1);
    // Rows the list no longer backs: of numbers it does not have, and of
    // folders it now lists under another number.
    QList<UnlistedDepartment> unlisted = findMovedDepartments(dm_.Database1, listedPaths(listed));
    unlisted << findUnlistedDepartments(dm_.Database1, count);
    if (!confirmed(unlisted))
        return Outcome::Declined;
    if (options_.recorded) {
        RunHistory history(startFolderOf(dm_.Database3.directory()));
        try {
            record_ = history.begin(dm_.Database1.directory(), bLevelFolders(),
                                    dm_.Session1.busyTimeout());
        } catch (const UserError& error) {
            ui_.showMessage(error.message());
            return Outcome::Stopped;
        }
    }
    // The record says how the run ended, also when an error ends it, and is
    // complete before the last message waits for the person.
    bool ended = false;
    const auto end = [&](const QString& outcome) {
        if (!std::exchange(ended, true))
            finishRecord(outcome);
    };
    const auto endOnError = qScopeGuard([&] { end(RunRecord::failed()); });
    // Removed before any department is written, in a transaction of its own:
    // the record saved the A level with them.
    removed_ = removeUnlistedDepartments(dm_.Database1, unlisted);
    for (const UnlistedDepartment& department : removed_)
        sources_.remove(department.number); // their rows are gone
    departments_.first();
    ui_.progress(0, count);
    for (qsizetype i = 0; i < count; ++i) {
        DepartmentResult& result = results_.emplace_back();
        try {
            oneDepartment(i, count, result);
        } catch (const MergeStop& stop) {
            result.outcome = DepartmentResult::Outcome::Stopped;
            result.reason = stop.message();
            noteNotReached(listed);
            end(RunRecord::stopped());
            ui_.showMessage(stop.message());
            return Outcome::Stopped;
        } catch (const UserError& error) {
            result.outcome = DepartmentResult::Outcome::Stopped;
            result.reason = error.message();
            noteNotReached(listed);
            throw;
        } catch (...) {
            noteNotReached(listed);
            throw;
        }
        if (result.outcome == DepartmentResult::Outcome::Merged)
            noteMerged();
        ui_.progress(i + 1, count); // the gauge is full when the last one is done
        departments_.next();
    }
    departments_.first();
    end(RunRecord::completed());
    ui_.showMessage(completionText());
    return Outcome::Completed;
}

bool MergeRun::confirmed(const QList<UnlistedDepartment>& unlisted) {
    QString text = confirmationText(options_.trial);
    if (const QString hidden = hiddenRowsNote(hiddenDepartmentRows(dm_.Database1));
        !hidden.isEmpty())
        text += QStringLiteral("\n\n") + hidden;
    if (unlisted.isEmpty())
        return ui_.confirm(text);
    return ui_.confirmRemoval(text + QStringLiteral("\n\n") + unlistedDepartmentsText(unlisted) +
                              QStringLiteral("\n") + removalQuestion(options_.trial));
}

QString MergeRun::originalFolder(const QString& listedPath) const {
    return options_.originalFolder ? options_.originalFolder(listedPath) : listedPath;
}

void MergeRun::noteRowsFromOtherFolder(DepartmentResult& result) const {
    for (const UnlistedDepartment& department : removed_)
        if (department.number == result.number) {
            result.rowsRemoved = true;
            return;
        }
    // Nothing is known of rows a run of this program did not record.
    const auto source = sources_.find(result.number);
    if (source == sources_.end())
        return;
    const QString listed = originalFolder(result.folder);
    if (listed.isEmpty() || !sameSource(*source, listed))
        result.rowsFromOtherFolder = source->folder;
}

QStringList MergeRun::bLevelFolders() {
    QStringList folders;
    for (departments_.first(); !departments_.eof(); departments_.next()) {
        const QString path = departments_.fieldByName(QStringLiteral("Path")).asString();
        if (!path.isEmpty() && QFileInfo(path).isDir())
            folders << path;
    }
    departments_.first();
    return folders;
}

QMap<qint64, QString> MergeRun::listedPaths(const QList<ListedDepartment>& listed) const {
    QMap<qint64, QString> paths;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // Numbered 1, 2, ... in the list's order; a trial's list names
        // copies, compared as the folders they copy.
        const QString& path = listed[i].path;
        paths.insert(i + 1, path.isEmpty() ? path : originalFolder(path));
    }
    return paths;
}

QStringList MergeRun::mergedDepartments() const {
    QStringList merged;
    for (const DepartmentResult& result : results_)
        if (result.outcome == DepartmentResult::Outcome::Merged)
            merged << QStringLiteral("%1 %2").arg(result.number).arg(result.name);
    return merged;
}

void MergeRun::noteMerged() {
    if (!record_)
        return;
    // A run that is killed still says what it merged; a note that cannot be
    // written is made good by the record's end.
    try {
        RunHistory(startFolderOf(dm_.Database3.directory()))
            .noteMerged(*record_, mergedDepartments());
    } catch (const std::exception&) {
    }
}

void MergeRun::finishRecord(const QString& outcome) {
    if (!record_)
        return;
    // A record that cannot be completed must not hide how the run ended.
    try {
        writeReportTable(report(), record_->folder);
        RunHistory history(startFolderOf(dm_.Database3.directory()));
        history.finish(*record_, outcome, mergedDepartments());
        history.prune();
    } catch (const std::exception&) {
    }
}

QString MergeRun::interruptedWorkProblem() {
    RunHistory history(startFolderOf(dm_.Database3.directory()));
    // The start-up directory's lock is held: what a killed run left is tidied.
    history.tidyInterrupted();
    if (history.interruptedRestores().isEmpty())
        return {};
    // Completed by the window's start, a restore and the batch command before
    // they open the A level; only one interrupted while this list was open is left.
    return QStringLiteral("途中で終わった元に戻す処理があるため、集計処理を始めません。"
                          "もう一度実行すると、先にその処理を最後まで行います。");
}

QString MergeRun::completionText() const {
    QString text = QStringLiteral("集計処理が完了しました。集計レコード数【%1】").arg(total_);
    if (options_.trial)
        text = QStringLiteral("【試算】") + text +
               QStringLiteral("\nこれは試算です。A階層とB階層の元のデータは変更していません。");
    if (!removed_.isEmpty()) {
        QStringList unlisted, moved;
        for (const UnlistedDepartment& department : removed_)
            if (department.nowListedAs == 0)
                unlisted << QString::number(department.number);
            else
                moved << QStringLiteral("%1（集計元はいま部門番号 %2）")
                             .arg(department.number)
                             .arg(department.nowListedAs);
        const QString where =
            options_.trial ? QStringLiteral("A階層の写し") : QStringLiteral("A階層");
        if (!unlisted.isEmpty())
            text += QStringLiteral("\n部門の一覧にない部門番号 %1 の行を、%2から削除しました。")
                        .arg(unlisted.join(QStringLiteral("、")), where);
        if (!moved.isEmpty())
            text += QStringLiteral("\n別の部門番号に移った集計元が前回書いた、部門番号 %1 の"
                                   "行を、%2から削除しました。")
                        .arg(moved.join(QStringLiteral("、")), where);
    }
    qsizetype missingKept = 0;
    QStringList withoutRows; // skipped, their number's rows removed before
    for (const DepartmentResult& result : results_) {
        if (result.outcome == DepartmentResult::Outcome::MissingFolder && !result.rowsRemoved)
            ++missingKept;
        else if (result.rowsRemoved)
            withoutRows << QString::number(result.number);
    }
    if (missingKept > 0)
        text += QStringLiteral("\nフォルダが見つからない %1 部門は集計していません"
                               "（A階層には前回の集計結果が残っています）。")
                    .arg(missingKept);
    if (!withoutRows.isEmpty())
        text += QStringLiteral("\n部門番号 %1 は集計しなかったため、%2にこの部門の行はありません"
                               "（前回の行は、部門の一覧と合わないため初めに削除しました）。")
                    .arg(withoutRows.join(QStringLiteral("、")),
                         options_.trial ? QStringLiteral("A階層の写し") : QStringLiteral("A階層"));
    return text;
}

QList<ListedDepartment> MergeRun::listedDepartments() {
    QList<ListedDepartment> listed;
    for (departments_.first(); !departments_.eof(); departments_.next())
        listed << ListedDepartment{departments_.fieldByName(QStringLiteral("code")).value(),
                                   departments_.fieldByName(QStringLiteral("Bumonmei")).asString(),
                                   departments_.fieldByName(QStringLiteral("Path")).asString()};
    departments_.first();
    return listed;
}

// The departments after the one the run stopped at: the report lists them too,
// so that nobody takes their rows in the A level for this run's.
void MergeRun::noteNotReached(const QList<ListedDepartment>& listed) {
    for (qsizetype i = results_.size(); i < listed.size(); ++i) {
        DepartmentResult& result = results_.emplace_back();
        result.number = i + 1;
        result.name = listed[i].name;
        if (!listed[i].path.isEmpty())
            result.folder = withTrailingSeparator(listed[i].path);
        result.outcome = DepartmentResult::Outcome::NotReached;
    }
}

QString MergeRun::problemBeforeRun(const QList<ListedDepartment>& listed) {
    // Without a Head row the A level names no accounting product, and every
    // department would be refused as another product's data.
    dm_.AheadTB.open();
    const bool headless = dm_.AheadTB.isEmpty();
    dm_.AheadTB.close();
    if (headless)
        return QStringLiteral("A階層のデータ「%1」の Head に行がないため、"
                              "会計ソフトのデータか確かめられません。"
                              "A階層のデータを確認してください。")
            .arg(native(dm_.Database1.directory()));
    return departmentNumberingProblem(dm_.Database1, listed);
}

void MergeRun::oneDepartment(qsizetype index, qsizetype count, DepartmentResult& result) {
    dm_.BumonCD = QStringLiteral("0");
    dm_.BumonNo = 0;
    result.number = index + 1;
    result.name = departments_.fieldByName(QStringLiteral("Bumonmei")).asString();
    dm_.BumonPath = departments_.fieldByName(QStringLiteral("Path")).asString();
    const DepartmentInTurn inTurn{result.number, count, result.name, dm_.BumonPath};
    ui_.departmentStarts(inTurn);
    if (dm_.BumonPath.isEmpty()) {
        result.outcome = DepartmentResult::Outcome::NoPath;
        noteRowsFromOtherFolder(result);
        return;
    }
    dm_.BumonPath = withTrailingSeparator(dm_.BumonPath);
    result.folder = dm_.BumonPath;
    if (!QFileInfo(dm_.BumonPath).isDir()) {
        ui_.showMessage(QStringLiteral("このパス名は間違っています。【%1】").arg(dm_.BumonPath));
        result.outcome = DepartmentResult::Outcome::MissingFolder;
        noteRowsFromOtherFolder(result);
        return;
    }
    checkCountedOnce(result);

    dm_.Database2.close();
    dm_.Database2.setDirectory(dm_.BumonPath);
    dm_.A2headTB.open();
    const bool headless = dm_.A2headTB.isEmpty();
    const QString passWord = dm_.A2headTB.fieldByName(QStringLiteral("PassWord")).asString();
    dm_.A2headTB.close();
    if (headless)
        throw MergeStop(QStringLiteral("%1のデータ「%2」の Head に行がないため、"
                                       "会計ソフトのデータか確かめられません。")
                            .arg(departmentName(result), native(dm_.BumonPath)) +
                        kStopped);
    if (passWord != dm_.APassWord)
        throw MergeStop(result.name + kOtherProduct + QChar(13) + kStopped);

    // A department whose selection is cancelled keeps its previous contribution.
    if (!ui_.selectSubDepartments(inTurn)) {
        result.outcome = DepartmentResult::Outcome::Cancelled;
        noteRowsFromOtherFolder(result);
        return;
    }

    // The account totals are built with 前年実績: a work folder of an older
    // layout is reported before the build, which could not bind the field.
    store::Table workAccounts(dm_.Session1, QStringLiteral("WWW"), QStringLiteral("kamoku"));
    workAccounts.open();
    const bool current = workAccounts.findField(QStringLiteral("前年実績")) != nullptr;
    workAccounts.close();
    if (!current)
        throw MergeStop(kOldVersion);

    DepartmentInput department{result.number, dm_.BumonPath, dm_.Database2, dm_.Database3, {}};
    const WorkLineOrder order = buildWorkData(department, result);
    result.written = writeDepartment(dm_.Database1, dm_.Database3, result.number,
                                     absoluteSourceFolder(originalFolder(dm_.BumonPath)),
                                     result.name, result.reconciliation, order);
    total_ += result.written.appended;
    result.outcome = DepartmentResult::Outcome::Merged;
}

void MergeRun::checkCountedOnce(const DepartmentResult& department) {
    if (sameFolder(department.folder, dm_.Database1.directory()))
        throw MergeStop(QStringLiteral("%1のフォルダ「%2」は、A階層のフォルダそのものです。"
                                       "A階層をA階層に集計することになるため、")
                            .arg(departmentName(department), native(department.folder)) +
                        kStopped);
    if (sameFolder(department.folder, dm_.Database3.directory()))
        throw MergeStop(QStringLiteral("%1のフォルダ「%2」は、この集計処理の作業用フォルダです。")
                            .arg(departmentName(department), native(department.folder)) +
                        kStopped);
    for (const DepartmentResult& earlier : results_) {
        if (&earlier == &department || earlier.folder.isEmpty() ||
            earlier.outcome == DepartmentResult::Outcome::MissingFolder)
            continue;
        if (sameFolder(department.folder, earlier.folder))
            throw MergeStop(QStringLiteral("%1のフォルダ「%2」は、%3のフォルダ「%4」と同じです。"
                                           "同じデータを二度集計することになるため、")
                                .arg(departmentName(department), native(department.folder),
                                     departmentName(earlier), native(earlier.folder)) +
                            kStopped);
    }
}

WorkLineOrder MergeRun::buildWorkData(DepartmentInput& department, DepartmentResult& result) {
    // From the end of the selection to the end of the build the B level is read
    // as one snapshot: a program writing it meanwhile waits, so the totals and
    // the vouchers come from one state of the data.
    store::ReadSnapshot snapshot(department.bLevel);
    department.subDepartments = readSelectedSubDepartments(department.bLevel);
    // Counted (and their sub-department codes checked) before any is collected.
    const LinesNotCarried notCarried =
        countLinesNotCarried(department.bLevel, department.subDepartments);
    // The work folder is scratch space: one transaction makes the build fast.
    store::Transaction transaction(department.work);
    const VoucherTally tally = collectVouchers(
        department,
        [this](qint64 subDepartment) {
            dm_.BumonNo = subDepartment;
            dm_.BumonCD = QString::number(subDepartment);
            ui_.processEvents();
        },
        [this] { ui_.processEvents(); });
    buildAccountTotals(department);
    result.notCarried = notCarried.keeping(tally.keptCommonLines);
    readSourceSums(department.bLevel, department.subDepartments, result.reconciliation);
    transaction.commit();
    return tally.inSubDepartmentOrder ? WorkLineOrder::BySubDepartment : WorkLineOrder::Unknown;
}

} // namespace marubo
