/*
 * Holds the main window's engine handles and runs their steps. FormCreate or FormCreateIn comes
 * first: it fixes StartDir, the work folder and HeadM's database. rememberedPath reads the saved
 * A-level path from HeadM, creating HeadM when needed. init validates a path, records it, points
 * Database1 at it and opens the department list, filling an empty list with rows 0 to 20.
 * setCurrentDepartmentPath and FormClose expect Bumon to be open.
 */
#include "MainState.h"

#include "RememberedPath.h"
#include "exchange/SafeFile.h"
#include "merge/RunHistory.h"
#include "store/EngineError.h"
#include "store/WorkScripts.h"
#include "util/Abort.h"
#include "util/Mylib.h"
#include "util/PathText.h"

#include <QDir>
#include <QFileInfo>

namespace marubo {

namespace {
const QString kNotADataFolder = QStringLiteral(
    "指定した保存先は、この会計のデータディレクトリではありませんのでご確認ください。");
// A mistyped path must not become a new, empty folder: it is refused, and
// nothing is created.
const QString kNoSuchFolder =
    QStringLiteral("指定したフォルダ「%1」が見つかりません。\n"
                   "A階層のデータフォルダを確認して、もう一度指定してください"
                   "（フォルダは作成しません）。");
const QString kOldVersion =
    QStringLiteral("A階層の会計ソフトのバージョンが古いために併合処理が出来ません。");
const QString kTotalRow = QStringLiteral("合　計");
constexpr int kMostDepartments = 20;
} // namespace

MainState::MainState(TDM& dataModule, MainPrompts& prompts)
    : dm(dataModule), MakeHeadM(DefaultSession), HeadM(DefaultSession), Bumon(dm.Session1),
      Table2(dm.Session1), kamokuTestTB(dm.Session1), prompts_(prompts) {
    MakeHeadM.setSql(store::headMScript());
    HeadM.setTableName(QStringLiteral("headM"));
    Bumon.setDatabaseName(QStringLiteral("AAA"));
    Bumon.setTableName(QStringLiteral("BUMON"));
    Bumon.setFieldNames({QStringLiteral("code"), QStringLiteral("Bumonmei"), QStringLiteral("Path"),
                         QStringLiteral("F1")});
    // The code 0 row is hidden, so the 21 filled rows show as 20.
    Bumon.setFilter(QStringLiteral("code>0"));
    Bumon.setFiltered(true);
    // Runs before each insert. Once BumonReady is set, a 21st visible row is refused with a
    // ReasonedAbort; while init fills the list, BumonReady is false, so the fill is not counted
    // against the limit.
    Bumon.setBeforeInsert([this](store::DataSet& list) {
        // At most 20 departments; the fill of an empty list passes while not ready.
        if (BumonReady && list.recordCount() >= kMostDepartments)
            throw ReasonedAbort(QStringLiteral("部門の一覧に登録できるのは %1 部門までです。")
                                    .arg(kMostDepartments));
    });
}

QString MainState::workFolder() const {
    return withTrailingSeparator(QDir::toNativeSeparators(StartDir)) + QStringLiteral("WKData") +
           QDir::separator();
}

void MainState::FormCreate() {
    FormCreateIn(QDir::currentPath());
}

void MainState::FormCreateIn(const QString& startDir) {
    // Made absolute with native separators, so workFolder and later paths do not depend on a later
    // current-directory change.
    StartDir = QDir::toNativeSeparators(QDir(startDir).absolutePath());
    // No export or report may replace a file of the work folder or the records.
    exchange::keepOutputsOutOf(workFolder());
    exchange::keepOutputsOutOf(RunHistory(StartDir).folder());
    // A failure is not reported here; prepareWorkFolder checks again and raises an error.
    MakeDirPath(workFolder());
    dm.Database3.close();
    dm.Database3.setDirectory(workFolder());
    MakeHeadM.setDatabaseName(StartDir);
    HeadM.setDatabaseName(StartDir);
}

void MainState::openHeadM() {
    // Runs the creation script only when HeadM is not already open.
    if (HeadM.isActive())
        return;
    MakeHeadM.execSql();
    HeadM.open();
}

QString MainState::rememberedPath() {
    openHeadM();
    // Only the first row holds the remembered path; surrounding spaces are dropped.
    HeadM.first();
    QString path = HeadM.fieldByName(QStringLiteral("PathName1")).asString().trimmed();
    return withTrailingSeparator(path);
}

void MainState::prepareWorkFolder() {
    // FormCreate made the folder when it could; say so plainly when it could not.
    MakeDirPath(workFolder());
    if (!QFileInfo(workFolder()).isDir())
        throw store::EngineError(
            store::EngineError::Kind::CannotOpen,
            QStringLiteral("作業用フォルダ「%1」を作成できません。"
                           "起動フォルダ「%2」の場所と書き込み権限を確認してください。")
                .arg(workFolder(), StartDir));
    dm.MakeTableW.execSql();
    dm.ProgName = QStringLiteral("Marubo");
}

void MainState::stop(const QString& message) {
    prompts_.showMessage(message);
    // The message comes first; TMain::guarded catches the Abort without another message.
    throw Abort();
}

void MainState::init(const QString& pathText) {
    dm.Database3.close();
    dm.Database3.setDirectory(withTrailingSeparator(QDir::toNativeSeparators(StartDir)) +
                              QStringLiteral("WKData"));
    // An empty path stops silently, but only after Database3 has been repointed.
    if (pathText.isEmpty())
        throw Abort();
    const QString path = withTrailingSeparator(pathText);

    // Remember the path before any check, so that it is kept even when refused.
    openHeadM();
    // A path too long for the field is reported, and validation still goes on.
    if (!writeRememberedPath(HeadM, path))
        prompts_.showMessage(
            pathTooLongToRememberText(path, HeadM.fieldByName(QStringLiteral("PathName1")).size()));

    // A missing folder is refused with its cleaned name; nothing is created.
    if (!QFileInfo(path).isDir())
        stop(kNoSuchFolder.arg(QDir::toNativeSeparators(QDir::cleanPath(pathText))));
    Table2.close();
    Table2.setDatabaseName(path);
    Table2.setTableName(QStringLiteral("head"));
    // A folder without a head table is not taken as a data folder.
    if (!Table2.exists())
        stop(kNotADataFolder);

    // The session is deactivated before Database1 is moved to the new folder.
    dm.Session1.setActive(false);
    dm.Database1.close();
    dm.Database1.setDirectory(path);

    dm.AheadTB.open();
    dm.APassWord = dm.AheadTB.fieldByName(QStringLiteral("PassWord")).asString();
    dm.AheadTB.close();

    // If any append throws, the pending row is cancelled, the error propagates and BumonReady
    // stays false.
    BumonReady = false;
    Bumon.open();
    if (Bumon.recordCount() == 0) {
        try {
            for (int code = 0; code <= 20; ++code) {
                Bumon.append();
                Bumon.fieldByName(QStringLiteral("code")).setAsInteger(code);
                Bumon.post();
            }
        } catch (...) {
            Bumon.cancel(); // a refused row must not stay pending in the list
            throw;
        }
        Bumon.first(); // code 1: code 0 lies outside the filter
        Bumon.edit();
        Bumon.fieldByName(QStringLiteral("Bumonmei")).setAsString(kTotalRow);
        Bumon.fieldByName(QStringLiteral("F1")).setAsInteger(1);
        Bumon.post();
    }
    Bumon.first();
    BumonReady = true;

    kamokuTestTB.close();
    kamokuTestTB.setDatabaseName(QStringLiteral("AAA"));
    kamokuTestTB.setTableName(QStringLiteral("Mkamoku"));
    kamokuTestTB.open();
    // The presence of the field 前年実績 in Mkamoku is taken as a current version.
    const bool current = kamokuTestTB.findField(QStringLiteral("前年実績")) != nullptr;
    kamokuTestTB.close();
    if (!current)
        prompts_.showMessage(kOldVersion); // a warning only: the list stays usable
}

QString MainState::browsedPath(const QString& chosenFolder) const {
    // A relative choice is resolved against StartDir, then cleaned and given native separators and
    // a trailing separator.
    return withTrailingSeparator(
        QDir::toNativeSeparators(QDir::cleanPath(QDir(StartDir).absoluteFilePath(chosenFolder))));
}

void MainState::setCurrentDepartmentPath(const QString& path) {
    // Edits whichever row is current; Bumon must be open.
    Bumon.edit();
    Bumon.fieldByName(QStringLiteral("Path")).setAsString(path);
    Bumon.post();
}

void MainState::FormClose() {
    try {
        // Posts a pending edit; if that fails, the edit is cancelled so that the close still
        // happens.
        Bumon.checkBrowseMode();
    } catch (...) {
        // Closing goes on whatever the pending edit holds.
        Bumon.cancel();
    }
    Bumon.close();
}

} // namespace marubo
