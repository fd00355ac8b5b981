#pragma once

#include <QString>

namespace marubo {

// The department a run is at: its number d (its row in the list, counted from
// 1) among `count` departments, its name and its data set's folder as listed.
struct DepartmentInTurn {
    qint64 number = 0;
    qsizetype count = 0;
    QString name;
    QString folder;
};

// Everything the merge run asks of a person. The main window answers with
// message boxes, the selection dialog and its gauge; the batch command answers
// by itself.
class MergeUi {
public:
    virtual ~MergeUi() = default;
    // A warning-type question with the buttons yes and no; true for yes.
    virtual bool confirm(const QString& text) = 0;
    // The confirmation when the A level holds rows of department numbers the
    // list does not have: `text` names them and asks to remove them in this
    // run. True to remove them and run; false leaves everything as it is.
    virtual bool confirmRemoval(const QString& text) { return confirm(text); }
    // A message with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The run turns to `department` (a window shows which).
    virtual void departmentStarts(const DepartmentInTurn& department) { (void)department; }
    // Shows the sub-department selection for `department`, whose data set
    // the handle AAA2 points at. True when it was left by its run button,
    // false for cancel or the close box.
    virtual bool selectSubDepartments(const DepartmentInTurn& department) = 0;
    // The gauge: `done` of `count` departments are done (0 when the run starts).
    virtual void progress(qsizetype done, qsizetype count) = 0;
    // Lets a window repaint during a long build.
    virtual void processEvents() = 0;
};

} // namespace marubo
