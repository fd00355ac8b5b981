#include "support/Levels.h"
#include "support/RecordedBoxes.h"

#include "app/MainWindow.h"
#include "controls/FileChooser.h"
#include "controls/FrozenColumnsView.h"
#include "controls/LibBtBtn.h"
#include "controls/LibXGrid.h"
#include "sample/SampleDataSets.h"
#include "store/DataModule.h"
#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace marubo;
using marubo::test::RecordedBoxes;

namespace {

QStringList aLevel(const QString& folder);

// Message boxes that also note how full the window's gauge was at each message.
struct GaugeBoxes : RecordedBoxes {
    QProgressBar* gauge = nullptr;
    QStringList gaugeAtMessages; // "value/maximum"
    void showMessage(QWidget* parent, const QString& text) override {
        if (gauge)
            gaugeAtMessages << QStringLiteral("%1/%2").arg(gauge->value()).arg(gauge->maximum());
        RecordedBoxes::showMessage(parent, text);
    }
};

// The window started on a sample A level, with recorded message boxes and a
// person who answers each selection dialog in turn (true: Run, false: Cancel).
struct WindowRun {
    test::TestFolder folder;
    QString before = QDir::currentPath();
    sample::SampleSummary sample;
    GaugeBoxes boxes;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMain> window;
    QList<bool> answers;
    int dialogs = 0;
    std::function<void()> whileDialogOpen; // looks at the window during the run

    WindowRun() {
        sample = sample::writeSampleDataSets(folder.sub(QStringLiteral("sample")), {});
        QDir::setCurrent(folder.sub(QStringLiteral("start")));
        boxes.answer = true;
        dm = std::make_unique<TDM>();
        window = std::make_unique<TMain>(*dm, &boxes);
        boxes.gauge = window->Gauge1;
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        for (int i = 0; i < 100 && !window->activated(); ++i)
            QTest::qWait(10);
        window->Edit1->setText(sample.aLevel);
        window->init();
    }
    ~WindowRun() {
        window.reset();
        dm.reset();
        QDir::setCurrent(before);
    }

    // Presses 実　　　行 (or 試　　算) and answers every dialog the run shows.
    void merge(bool trial = false) {
        QTimer answerer;
        answerer.setInterval(20);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            Tmarubou& dialog = *window->selectionDialog();
            if (!dialog.isVisible() || !dialog.selection.BumonTB.isActive())
                return;
            if (whileDialogOpen)
                whileDialogOpen();
            const bool run = answers.value(dialogs++, true);
            QTest::mouseClick(run ? static_cast<QPushButton*>(dialog.Button2) : dialog.LibBtBtn1,
                              Qt::LeftButton);
        });
        answerer.start();
        QTest::mouseClick(trial ? window->BtnTrial : window->Button1, Qt::LeftButton);
        answerer.stop();
    }

    // Two runs, an account amount of a B level changed in between; the A
    // level's rows after the first.
    QStringList twoRunsWithAChange() {
        merge();
        const QStringList afterFirst = aLevel(sample.aLevel);
        test::TestFolder::sql(
            sample.bLevels[0],
            {"UPDATE Mkamoku SET 当初予算 = coalesce(当初予算, 0) + 1 WHERE B_ID > 0"});
        merge();
        return afterFirst;
    }
};

// Every file below `folder` with a digest of its bytes.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files << file.fileName() + QLatin1Char(' ') +
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    files.sort();
    return files;
}

// The texts of one column of the report window's detail tab.
QStringList reportColumn(const TMain& window, int column) {
    QStringList texts;
    const QAbstractItemModel* model = window.reportWindow()->detailView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

// Every row of the A level's merged tables, as text.
QStringList aLevel(const QString& folder) {
    QStringList rows = test::rowsOf(
        folder, "denpyou1",
        {"SNo", "Sub_No", "FlgT", "hizuke", "Lcode", "Rcode", "Lkingaku", "Rkingaku", "tekiyou1"},
        "FlgT, SNo, Sub_No");
    rows += test::rowsOf(folder, "Mkamoku",
                         {"B_ID", "code", "科目名", "当初予算", "前年実績", "借方"}, "B_ID, code");
    rows += test::rowsOf(folder, "Mkamoku2", {"B_ID", "SNo", "code", "予算"}, "B_ID, SNo");
    rows += test::rowsOf(folder, "Mhojokamoku", {"B_ID", "kamoku_CD", "hojo_CD", "期首繰越"},
                         "B_ID, kamoku_CD, hojo_CD");
    return rows;
}

} // namespace

class TestMainRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameAsTheBatchCommand();
    void actionsRefusedDuringARun();
    void cancelSkipsADepartment();
    void emptyList();
    void singleDepartmentFillsTheGauge();
    void markerAndDialogFollowTheDepartment_data();
    void markerAndDialogFollowTheDepartment();
    void changedPathBoxValidatedFirst_data();
    void changedPathBoxValidatedFirst();
    void pendingRowIsMergedToo();
    void refusedValueStopsTheRun();
    void reportAfterTheRun();
    void unlistedRowsOfferedForRemoval();
    void summaryAfterTheRun();
    void trialChangesNoFile();
    void restoreFromTheWindow();
    void startCompletesAnInterruptedRestore();
    void reportFromTheListOfRuns();
};

void TestMainRun::sameAsTheBatchCommand() {
    WindowRun run;
    run.merge();
    QCOMPARE(run.dialogs, 3);
    QCOMPARE(run.boxes.questions, QStringList{"B階層のデータをA階層のデータフォルダに集計します"});
    QCOMPARE(run.boxes.icons, QList<MessageBoxes::Icon>{MessageBoxes::Icon::Warning});
    QVERIFY(run.boxes.errors.isEmpty());
    QCOMPARE(run.boxes.messages.size(), 1);
    QVERIFY(run.boxes.messages.first().startsWith(
        QStringLiteral("集計処理が完了しました。集計レコード数【")));
    // Full when the last department is done, empty again once the run is over.
    QCOMPARE(run.boxes.gaugeAtMessages, QStringList{"4/4"});
    QCOMPARE(run.window->Gauge1->value(), 0);

    // The same sample merged by the batch command.
    test::TestFolder other;
    const auto twin = sample::writeSampleDataSets(other.sub(QStringLiteral("sample")), {});
    QProcess command;
    command.start(QStringLiteral(MARUBO_MERGE_PATH),
                  {QStringLiteral("--workdir"), other.sub(QStringLiteral("start")), twin.aLevel});
    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitCode(), 0);
    // Its first line is the window's message; reports on lines left out follow.
    QCOMPARE(QString::fromUtf8(command.readAllStandardOutput()).split(u'\n').first(),
             run.boxes.messages.first());
    const QStringList windowRows = aLevel(run.sample.aLevel);
    QVERIFY(windowRows.size() > 100);
    QCOMPARE(windowRows, aLevel(twin.aLevel));
}

void TestMainRun::actionsRefusedDuringARun() {
    WindowRun run;
    QStringList seen;
    run.whileDialogOpen = [&run, &seen] {
        TMain& window = *run.window;
        if (!seen.isEmpty())
            return;
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window.Edit1, window.Button2, window.Button3, window.LibXGrid1, window.Button1,
                 window.BitBtn1, window.BtnUP, window.BtnTrial, window.BtnUndo})
            seen << (control->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("refused"));
        seen << (window.close() ? QStringLiteral("closed") : QStringLiteral("stays open"));
        seen << (window.grab().isNull() ? QStringLiteral("no paint") : QStringLiteral("paints"));
    };
    run.merge();
    QCOMPARE(seen, (QStringList{"refused", "refused", "refused", "refused", "refused", "refused",
                                "refused", "refused", "refused", "stays open", "paints"}));
    QVERIFY(run.window->isVisible());
    QVERIFY(run.window->Button1->isEnabled()); // usable again after the run
}

void TestMainRun::cancelSkipsADepartment() {
    WindowRun run;
    run.answers = {true, false, true};
    run.merge();
    QCOMPARE(run.dialogs, 3);
    // Department 3 (the second B level) has nothing in the A level; 2 and 4 have.
    QCOMPARE(test::rowsOf(run.sample.aLevel, "denpyou1", {"FlgT"}, "FlgT", "FlgT = 3"),
             QStringList{});
    QVERIFY(!test::rowsOf(run.sample.aLevel, "denpyou1", {"FlgT"}, "FlgT", "FlgT = 2").isEmpty());
    QVERIFY(!test::rowsOf(run.sample.aLevel, "Mkamoku", {"B_ID"}, "B_ID", "B_ID = 4").isEmpty());
    QCOMPARE(test::rowsOf(run.sample.aLevel, "Mkamoku", {"B_ID"}, "B_ID", "B_ID = 3"),
             QStringList{});
}

void TestMainRun::emptyList() {
    WindowRun run;
    run.window->state.Bumon.close();
    test::TestFolder::sql(run.sample.aLevel, {"DELETE FROM BUMON"});
    run.window->state.Bumon.open();
    run.merge();
    QCOMPARE(run.boxes.messages,
             QStringList{"集計する部門がありません。部門の一覧を確認してください。"});
    QVERIFY(run.boxes.questions.isEmpty());
}

void TestMainRun::singleDepartmentFillsTheGauge() {
    WindowRun run;
    run.window->state.Bumon.close();
    test::TestFolder::sql(run.sample.aLevel,
                          {"DELETE FROM BUMON WHERE code <> 2", "UPDATE BUMON SET code = 1"});
    run.window->state.Bumon.open();
    run.merge();
    QCOMPARE(run.dialogs, 1);
    QCOMPARE(run.boxes.messages.size(), 1);
    // Full at the end, not the busy indicator that a range of 0 to 0 would give.
    QCOMPARE(run.boxes.gaugeAtMessages, QStringList{"1/1"});
    QCOMPARE(run.window->Gauge1->value(), 0);
}

void TestMainRun::markerAndDialogFollowTheDepartment_data() {
    QTest::addColumn<bool>("trial");
    QTest::newRow("実行") << false;
    QTest::newRow("試算") << true;
}

// While a department's dialog is open, the list's marker is on its row, the
// dialog names it and the gauge counts the departments done before it.
void TestMainRun::markerAndDialogFollowTheDepartment() {
    QFETCH(bool, trial);
    WindowRun run;
    QStringList seen;
    run.whileDialogOpen = [&run, &seen] {
        TMain& window = *run.window;
        Tmarubou& dialog = *window.selectionDialog();
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(window.LibXGrid1->currentIndex().row())
                    .arg(dialog.windowTitle(), dialog.FolderLabel->toolTip())
                    .arg(window.Gauge1->value());
    };
    run.merge(trial);
    QCOMPARE(run.dialogs, 3);
    QStringList expected;
    for (int code = 2; code <= 4; ++code) {
        const QString where = QStringLiteral("code = %1").arg(code);
        expected << QStringLiteral("%1|部門の選択　部門 %2 / 4　%3|フォルダ：%4|%5")
                        .arg(code - 1)
                        .arg(code)
                        .arg(test::rowsOf(run.sample.aLevel, "BUMON", {"Bumonmei"}, "code", where)
                                 .value(0),
                             QDir::toNativeSeparators(
                                 test::rowsOf(run.sample.aLevel, "BUMON", {"Path"}, "code", where)
                                     .value(0)))
                        .arg(code - 1);
    }
    QCOMPARE(seen, expected);
    QCOMPARE(run.window->LibXGrid1->currentIndex().row(), 0); // back on the first row
}

void TestMainRun::changedPathBoxValidatedFirst_data() {
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("the same folder, written anew") << true;
    QTest::newRow("a folder that is no data folder") << false;
}

// A path typed into the box and left for 実行 is validated before the run
// starts, never in the middle of it.
void TestMainRun::changedPathBoxValidatedFirst() {
    QFETCH(bool, sameFolder);
    WindowRun run;
    QString text = run.sample.aLevel;
    if (!sameFolder)
        text = run.folder.sub(QStringLiteral("empty"));
    else if (text.endsWith(QDir::separator()))
        text.chop(1);
    else
        text += QDir::separator();
    QList<int> codes;
    QStringList folders;
    run.whileDialogOpen = [&run, &codes, &folders] {
        codes << run.window->state.Bumon.fieldByName(QStringLiteral("code")).asInteger();
        folders << QDir::cleanPath(run.dm->Database2.directory());
    };
    run.window->Edit1->setFocus();
    QTRY_VERIFY(run.window->Edit1->hasFocus());
    run.window->Edit1->setText(text);
    run.merge();
    QCoreApplication::processEvents();

    if (sameFolder) {
        QCOMPARE(codes, (QList<int>{2, 3, 4}));
        QStringList expected;
        for (const QString& folder : run.sample.bLevels)
            expected << QDir::cleanPath(folder);
        QCOMPARE(folders, expected);
        QCOMPARE(run.boxes.messages.size(), 1);
        QVERIFY(run.boxes.messages.first().startsWith(QStringLiteral("集計処理が完了しました。")));
    } else {
        QCOMPARE(run.dialogs, 0);
        QVERIFY(run.boxes.questions.isEmpty());
        QCOMPARE(run.boxes.messages, QStringList{"指定した保存先は、この会計のデータディレクトリで"
                                                 "はありませんのでご確認ください。"});
    }
}

void TestMainRun::pendingRowIsMergedToo() {
    WindowRun run;
    store::Table& list = run.window->state.Bumon;
    list.last();
    list.append();
    list.fieldByName(QStringLiteral("code")).setAsInteger(5);
    list.fieldByName(QStringLiteral("Bumonmei")).setAsString(QStringLiteral("追加部門"));
    // A copy of the first department's data set: the same folder twice would
    // count it twice, and the run refuses that.
    const QString copy = run.folder.sub(QStringLiteral("copy"));
    QVERIFY(QFile::copy(store::tablesFilePath(run.sample.bLevels.first()),
                        store::tablesFilePath(copy)));
    list.fieldByName(QStringLiteral("Path")).setAsString(copy);
    run.merge();
    QCOMPARE(run.dialogs, 4);
    QCOMPARE(test::rowsOf(run.sample.aLevel, "BUMON", {"code"}, "code", "code = 5"),
             QStringList{"5"});
    // The fifth row of the list is department 5.
    QVERIFY(!test::rowsOf(run.sample.aLevel, "denpyou1", {"FlgT"}, "FlgT", "FlgT = 5").isEmpty());
}

void TestMainRun::refusedValueStopsTheRun() {
    WindowRun run;
    controls::TLibXGrid& grid = *run.window->LibXGrid1;
    const QModelIndex cell = grid.model()->index(1, 0);
    grid.setFocus();
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(cell));
    QVERIFY(editor);
    editor->setText(QStringLiteral("abc"));
    run.merge();
    QTRY_COMPARE(run.boxes.errors.size(), 1);
    QVERIFY(run.boxes.questions.isEmpty());
    QCOMPARE(run.dialogs, 0);
    QVERIFY(test::rowsOf(run.sample.aLevel, "denpyou1", {"FlgT"}, "FlgT").isEmpty());
}

void TestMainRun::reportAfterTheRun() {
    WindowRun run;
    run.merge();
    ReportWindow* report = run.window->reportWindow();
    QVERIFY(report && report->isVisible());
    QCOMPARE(report->windowTitle(), QStringLiteral("集計報告（1 回目）"));
    QCOMPARE(reportColumn(*run.window, 3),
             (QStringList{"スキップ（フォルダの指定がない）", "併合", "併合", "併合"}));
    // The summary comes first: its rows, a total in thousands, and the verdict.
    QCOMPARE(report->tabs->currentWidget(), report->summaryView);
    const QAbstractItemModel& summary = *report->summaryView->model();
    QCOMPARE(summary.rowCount(), 5);
    QCOMPARE(summary.index(4, 1).data().toString(), QStringLiteral("合計"));
    QCOMPARE(summary.index(4, 2).data().toString(), QStringLiteral("併合 3 部門"));
    QVERIFY(summary.index(4, 3).data().toString().contains(u','));
    QCOMPARE(summary.index(4, 3).data().toString(), summary.index(4, 4).data().toString());
    QVERIFY(report->verdict->text().startsWith(
        QStringLiteral("併合した 3 部門で元と書込が一致（端数差 合計 0 円）")));
    // The department's number and name stay in view when the columns scroll.
    controls::FrozenColumnsView& detail = *report->detailView;
    QCOMPARE(detail.frozenColumns(), 2);
    QVERIFY(!detail.frozenView()->isColumnHidden(1));
    QVERIFY(detail.frozenView()->isColumnHidden(2));
}

// A shortened list: the confirmation names the rows it left behind and offers
// to remove them; no leaves everything, yes removes them in the same run.
void TestMainRun::unlistedRowsOfferedForRemoval() {
    WindowRun run;
    run.merge();
    run.window->state.Bumon.close();
    test::TestFolder::sql(run.sample.aLevel, {"DELETE FROM BUMON WHERE code = 2",
                                              "UPDATE BUMON SET code = code - 1 WHERE code > 2"});
    run.window->state.Bumon.open();
    const QStringList before = aLevel(run.sample.aLevel);
    run.boxes.questions.clear();
    run.boxes.messages.clear();
    run.dialogs = 0;
    run.boxes.answer = false;
    run.merge();
    QCOMPARE(run.boxes.questions.size(), 1);
    const QString question = run.boxes.questions.first();
    QVERIFY2(
        question.startsWith(QStringLiteral("B階層のデータをA階層のデータフォルダに集計します")),
        qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("・部門番号 4（前回の集計元")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("削除してから集計します")), qPrintable(question));
    QCOMPARE(run.dialogs, 0);
    QVERIFY(run.boxes.messages.isEmpty());
    QCOMPARE(aLevel(run.sample.aLevel), before);

    run.boxes.answer = true;
    run.merge();
    QCOMPARE(run.dialogs, 2);
    QVERIFY(test::rowsOf(run.sample.aLevel, "denpyou1", {"FlgT"}, "FlgT", "FlgT = 4").isEmpty());
    QVERIFY(test::rowsOf(run.sample.aLevel, "Mkamoku", {"B_ID"}, "B_ID", "B_ID = 4").isEmpty());
    QCOMPARE(reportColumn(*run.window, 3).last(),
             QStringLiteral("削除（部門の一覧にない部門番号の行）"));

    // The report's outputs never replace a data file.
    const QString books = store::tablesFilePath(run.sample.aLevel);
    const QStringList merged = aLevel(run.sample.aLevel);
    struct OntoTheBooks : FileChooser {
        QString books;
        QString saveFile(QWidget*, const QString&, const QString&) override { return books; }
        QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
        QString saveSheetFile(QWidget*, const QString&, const QString&) override { return books; }
    } chooser;
    chooser.books = books;
    ReportWindow& report = *run.window->reportWindow();
    report.setFileChooser(&chooser);
    report.setSheetOpener([](const QString&) { return true; });
    run.boxes.errors.clear();
    QVERIFY(!report.writeCsv());
    QVERIFY(!report.writeExcel());
    QCOMPARE(run.boxes.errors.size(), 2);
    for (const QString& error : run.boxes.errors)
        QVERIFY2(
            error.contains(
                QStringLiteral("「%1」はデータのファイル").arg(QDir::toNativeSeparators(books))),
            qPrintable(error));
    QCOMPARE(aLevel(run.sample.aLevel), merged);
}

// The report offers 集計結果 on the merged A level; so does the main window,
// and an open summary reads the books again after the next run.
void TestMainRun::summaryAfterTheRun() {
    WindowRun run;
    run.merge();
    QPushButton* offered = run.window->reportWindow()->summaryButton;
    QVERIFY(offered);
    offered->click();
    SummaryWindow* summary = run.window->summaryWindow();
    QVERIFY(summary && summary->isVisible());
    QCOMPARE(QDir(summary->aLevel()), QDir(run.sample.aLevel));
    QSignalSpy computed(summary, &SummaryWindow::computed);
    if (summary->busy())
        QVERIFY(computed.wait(20000));
    const auto debitTotal = [&run] {
        store::SqliteDb db(store::tablesFilePath(run.sample.aLevel), false, 1000);
        store::SqliteStatement sum(db, "SELECT total(round(Lkingaku * 10000)) FROM denpyou1");
        sum.step();
        return sum.column(0).toDouble();
    };
    const double expected = debitTotal();
    QCOMPARE(double(summary->model().summary().total), expected);
    QVERIFY(summary->model().summary().total > 0);

    test::TestFolder::sql(run.sample.bLevels[0], {"UPDATE denpyou1 SET Lkingaku = Lkingaku + 1"});
    run.merge();
    QVERIFY(summary->busy()); // the window reads the changed books
    QVERIFY(computed.wait(20000));
    QCOMPARE(double(summary->model().summary().total), debitTotal());
    QVERIFY(debitTotal() > expected);

    // The main window's button opens the same window.
    run.window->BtnSummary->click();
    QCOMPARE(run.window->summaryWindow(), summary);
    QVERIFY(run.boxes.errors.isEmpty());
}

// 試　　算 merges copies: the same dialogs and report, and not a byte of the
// user's files changed.
void TestMainRun::trialChangesNoFile() {
    WindowRun run;
    const QStringList before = filesBelow(run.folder.path());
    run.merge(true);
    QCOMPARE(run.dialogs, 3);
    QVERIFY(run.boxes.errors.isEmpty());
    // The question and the completion say it is a trial, and only that.
    QCOMPARE(run.boxes.questions.size(), 1);
    QVERIFY(run.boxes.questions.first().startsWith(QStringLiteral("【試算】")));
    QVERIFY(!run.boxes.questions.first().contains(QStringLiteral("データフォルダに集計します")));
    QVERIFY(run.boxes.questions.first().contains(QStringLiteral("変更しません")));
    QCOMPARE(run.boxes.messages.size(), 1);
    QVERIFY(
        run.boxes.messages.first().startsWith(QStringLiteral("【試算】集計処理が完了しました。")));
    QVERIFY(run.boxes.messages.first().contains(QStringLiteral("これは試算です。")));
    QCOMPARE(filesBelow(run.folder.path()), before);
    QVERIFY(run.window->reportWindow()->windowTitle().startsWith(QStringLiteral("【試算】")));
    QVERIFY(!run.window->reportWindow()->summaryButton); // the copies are gone
    QStringList originals;
    for (const QString& b : run.sample.bLevels)
        originals << QDir::toNativeSeparators(QDir::cleanPath(b)) + QDir::separator();
    QCOMPARE(reportColumn(*run.window, 2).mid(1), originals);
    QVERIFY(run.window->state.Bumon.isActive()); // the window's own A level is as it was
}

void TestMainRun::restoreFromTheWindow() {
    WindowRun run;
    const QStringList afterFirst = run.twoRunsWithAChange();
    QVERIFY(aLevel(run.sample.aLevel) != afterFirst);

    HistoryWindow history(run.window->state.StartDir);
    QCOMPARE(history.list->rowCount(), 2);
    QCOMPARE(history.chosenRun(), 2);

    run.boxes.messages.clear();
    run.boxes.questions.clear();
    QVERIFY(run.window->restoreRun(2));
    QCOMPARE(run.boxes.questions.size(), 1); // asked first
    QVERIFY(
        run.boxes.messages.last().startsWith(QStringLiteral("2 回目の実行の前の状態に戻しました")));
    QCOMPARE(aLevel(run.sample.aLevel), afterFirst);
    QVERIFY(run.window->state.Bumon.isActive()); // opened anew
    QCOMPARE(run.window->state.Bumon.recordCount(), 4);
    QVERIFY(run.window->Button1->isEnabled());
    history.reload();
    QCOMPARE(history.list->rowCount(), 3);
    // The restore, newest, has no report to show; the runs have theirs.
    QCOMPARE(history.chosenRun(), 3);
    QVERIFY(!history.reportButton->isEnabled());
    history.list->selectRow(1);
    QCOMPARE(history.chosenRun(), 2);
    QVERIFY(history.reportButton->isEnabled());
    history.list->selectRow(0);
    QVERIFY(!history.reportButton->isEnabled());

    run.boxes.answer = false; // a no changes nothing
    QVERIFY(!run.window->restoreRun(1));
    QCOMPARE(aLevel(run.sample.aLevel), afterFirst);
}

void TestMainRun::startCompletesAnInterruptedRestore() {
    WindowRun run;
    const QStringList afterFirst = run.twoRunsWithAChange();
    const QString start = run.window->state.StartDir;
    run.boxes.gauge = nullptr;
    run.window.reset(); // the window is closed
    run.dm.reset();

    // Another program's restore of run 2 is killed when it has begun to write
    // the B levels, its journal written, nothing committed.
    QProcess restore;
    restore.start(QStringLiteral(RESTORE_CHILD_PATH),
                  {start, QStringLiteral("2"), QStringLiteral("on:tables.sqlite-journal")});
    QVERIFY(restore.waitForFinished(60000));
    QCOMPARE(restore.exitStatus(), QProcess::CrashExit);
    QCOMPARE(RunHistory(start).interruptedRestores().size(), 1);
    QVERIFY(aLevel(run.sample.aLevel) != afterFirst);

    // The window's start completes it before it opens the A level.
    run.boxes.messages.clear();
    run.dm = std::make_unique<TDM>();
    run.window = std::make_unique<TMain>(*run.dm, &run.boxes);
    run.boxes.gauge = run.window->Gauge1;
    run.window->show();
    for (int i = 0; i < 100 && !run.window->activated(); ++i)
        QTest::qWait(10);
    QVERIFY(run.window->activated());
    QVERIFY2(!run.boxes.messages.isEmpty() &&
                 run.boxes.messages.first().contains(QStringLiteral("最後まで行いました")),
             qPrintable(run.boxes.messages.join(u'\n')));
    QVERIFY(RunHistory(start).interruptedRestores().isEmpty());
    QCOMPARE(RunHistory(start).records().first().outcomeText(),
             QStringLiteral("2 回目の前に戻す：完了"));
    QCOMPARE(aLevel(run.sample.aLevel), afterFirst);
    QCOMPARE(run.window->state.Bumon.recordCount(), 4); // and opens the A level restored
}

// 報告 in the list of runs opens a report that takes the clicks while the
// list is open, and stays usable after the list is closed.
void TestMainRun::reportFromTheListOfRuns() {
    WindowRun run;
    run.merge();
    run.window->reportWindow()->close();
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* history = qobject_cast<HistoryWindow*>(QApplication::activeModalWidget());
        if (!history) {
            seen << QStringLiteral("no list");
            return;
        }
        history->reportButton->click();
        ReportWindow* report = run.window->reportWindow();
        QTRY_VERIFY(report && report->isVisible());
        seen << (QApplication::activeModalWidget() == report ? QStringLiteral("in front")
                                                             : QStringLiteral("behind"));
        QTabBar* tabs = report->tabs->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        seen << report->tabs->tabText(report->tabs->currentIndex());
        report->close();
        history->close();
    });
    run.window->BtnUndo->click();
    QCOMPARE(seen, (QStringList{"in front", "明細"}));
    QCOMPARE(run.window->reportWindow()->windowTitle(), QStringLiteral("集計報告（1 回目）"));
}

QTEST_MAIN(TestMainRun)
#include "tst_mainrun.moc"
