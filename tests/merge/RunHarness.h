/*
 * Runs a merge inside a test, with the test acting as the main window and as the person answering
 * it. The constructor moves the working directory into a fresh test folder and builds the data
 * module and main state. open() then loads an A level and builds the selection and merge run on
 * it, so it must come before merge(), which clears the records of the previous run and starts a
 * new one. During the run the MainPrompts and MergeUi overrides record messages, progress and the
 * department of each dialog, and reply from answerYes and selectionAnswers.
 */
#pragma once

#include "support/Levels.h"

#include "app/MainState.h"
#include "merge/MergeRun.h"
#include "select/BumonSelection.h"

#include <QDate>
#include <QDir>
#include <functional>
#include <memory>

namespace marubo::test {

inline const QString kPassWord = QStringLiteral("pw1");

// The main window's part of a merge, answered by the test: the start-up
// directory, the A level opened by init, and a scripted person.
struct RunHarness : MainPrompts, MergeUi {
    test::TestFolder folder;
    // Members are set in declaration order before the constructor body runs, so this holds the
    // directory the test started in, before the body moves into the test folder.
    QString before = QDir::currentPath();
    std::unique_ptr<TDM> dm;
    std::unique_ptr<MainState> state;
    std::unique_ptr<BumonSelection> selection;
    std::unique_ptr<MergeRun> run;

    QStringList messages;
    bool answerYes = true;
    // Dialog n is answered with element n; once the list runs out, every further dialog answers
    // true.
    QList<bool> selectionAnswers; // per dialog shown; missing: run
    int dialogs = 0;
    // A flat list of pairs: each progress call appends its position and then its maximum.
    QList<qsizetype> positions;
    QList<DepartmentInTurn> inTurn;              // per dialog shown: the department it was for
    std::function<void()> afterSelection;        // runs when a selection has been made
    std::function<void()> betweenSubDepartments; // runs while the run lets a window repaint

    RunHarness() {
        QDir::setCurrent(folder.sub(QStringLiteral("start")));
        dm = std::make_unique<TDM>();
        // The harness itself is passed as the prompts, so MainState's messages and questions reach
        // showMessage and confirm below.
        state = std::make_unique<MainState>(*dm, *this);
        state->FormCreate();
    }
    ~RunHarness() {
        // Objects are released in reverse order of creation, because run, selection and state were
        // built on *dm. The working directory is restored only after the last object has gone.
        run.reset();
        selection.reset();
        state.reset();
        dm.reset();
        QDir::setCurrent(before);
    }

    void open(const QString& aLevel) {
        state->rememberedPath();
        state->init(aLevel);
        state->prepareWorkFolder();
        // The selection and the run are built only after init has opened the A level, on the same
        // data module and on the state's Bumon.
        selection = std::make_unique<BumonSelection>(*dm);
        run = std::make_unique<MergeRun>(*dm, state->Bumon, *this);
    }

    MergeRun::Outcome merge() {
        // Clearing these first means the records hold this run alone, and selectionAnswers is
        // counted from this run's first dialog.
        messages.clear();
        dialogs = 0;
        positions.clear();
        inTurn.clear();
        return run->run();
    }

    void showMessage(const QString& text) override { messages << text; }
    bool confirm(const QString& text) override {
        // The leading "?" tells a question apart from a plain message in the list.
        messages << QStringLiteral("?") + text;
        return answerYes;
    }
    bool selectSubDepartments(const DepartmentInTurn& department) override {
        inTurn << department;
        // No person is involved: the dialog is opened and closed at once. afterSelection can then
        // change data before the answer is returned.
        selection->activate();
        selection->close();
        if (afterSelection)
            afterSelection();
        // For example, with selectionAnswers {false} the first dialog returns false and each later
        // one returns true.
        return selectionAnswers.value(dialogs++, true);
    }
    void progress(qsizetype position, qsizetype maximum) override {
        positions << position << maximum;
    }
    void processEvents() override {
        if (betweenSubDepartments)
            betweenSubDepartments();
    }
};

// A B level whose sub-departments 1..count are input ones marked for the
// aggregation, under the data set as a whole (code 0).
inline QString bLevel(test::TestFolder& folder, const QString& name, int count,
                      const QList<Row>& lines, const QString& passWord = kPassWord) {
    const QString b = test::makeBLevel(folder, name, passWord);
    // Row 0 is the whole data set with F4 0. Each code from 1 to count gets F1, F4 and F12 set to
    // 1 and is named 課 followed by its code, so count 2 gives 課1 and 課2.
    QList<Row> rows{{{"code", 0}, {"Bumonmei", "全体"}, {"F4", 0}}};
    for (int code = 1; code <= count; ++code)
        rows << Row{{"code", code},
                    {"Bumonmei", QStringLiteral("課%1").arg(code)},
                    {"F1", 1},
                    {"F4", 1},
                    {"F12", 1}};
    test::putRows(b, "Bumon", rows);
    test::putRows(b, "denpyou1", lines);
    return b;
}

inline Row line(int number, int lineNo, int department, double amount,
                const QDate& date = QDate(2017, 4, 1)) {
    // Each line books its amount on both sides, 5110 against 1120. FlgT carries the department and
    // FlgW is 1.
    return {{"SNo", number},      {"Sub_No", lineNo},   {"hizuke", date},     {"Lcode", "5110"},
            {"Rcode", "1120"},    {"Lkingaku", amount}, {"Rkingaku", amount}, {"tekiyou1", "給料"},
            {"FlgT", department}, {"FlgW", 1}};
}

// Rows are ordered by department, voucher and line, so comparisons do not depend on the order of
// insertion.
inline QStringList aLines(const QString& a) {
    return test::rowsOf(a, "denpyou1", {"SNo", "Sub_No", "FlgT", "Lkingaku", "Rkingaku", "hizuke"},
                        "FlgT, SNo, Sub_No");
}

// Every row the A level holds for department `department` (all when 0).
inline QStringList everything(const QString& a, int department = 0) {
    // Department 0 leaves both filters empty. Journal lines are picked by FlgT, and the master
    // tables by B_ID.
    const QString tagged =
        department == 0 ? QString() : QStringLiteral("FlgT = %1").arg(department);
    const QString numbered =
        department == 0 ? QString() : QStringLiteral("B_ID = %1").arg(department);
    QStringList all =
        test::rowsOf(a, "denpyou1", {"SNo", "Sub_No", "FlgT", "Lkingaku", "Rkingaku", "hizuke"},
                     "FlgT, SNo, Sub_No", tagged);
    // Master rows follow the journal lines, in the order Mkamoku, Mkamoku2, Mhojokamoku.
    all += test::rowsOf(a, "Mkamoku", {"B_ID", "code", "当初予算", "借方", "前年実績"},
                        "B_ID, code", numbered);
    all += test::rowsOf(a, "Mkamoku2", {"B_ID", "SNo", "当初予算"}, "B_ID, SNo", numbered);
    all += test::rowsOf(a, "Mhojokamoku", {"B_ID", "kamoku_CD", "hojo_CD", "期首繰越"},
                        "B_ID, kamoku_CD, hojo_CD", numbered);
    return all;
}

} // namespace marubo::test
