#pragma once

#include <QList>
#include <QString>
#include <array>

namespace bench {

// What the plain merge did with one department of the list.
struct PlainDepartment {
    qint64 number = 0;   // d
    qint64 appended = 0; // voucher lines appended to the A level
    // B lines left out, by the reasons the program counts: voucher number from
    // 1000000, no FlgT, negative FlgT, sub-department not selected, common line
    // of which no selected sub-department receives anything.
    std::array<qint64, 5> notCarried{};
};

// The merge rules written once more with nothing but the SQLite C API, as a
// yardstick for the program's merge: for every department of the A level's
// list (BUMON, code > 0, d its position) with a folder, the selected
// sub-departments (F1 = 1 and F11 = 1) of its B level; its voucher lines into
// the work denpyou1, sub-department by sub-department, common lines shared out
// by the allocation ratios of their debit and then credit account in
// ten-thousandths (the remainder to the first largest ratio), each common line
// kept leaving a control row tagged 0 with the sums; the work kamoku, kamoku2
// and hojokamoku with the amounts summed over the sub-departments; then, in
// one transaction on the A level, its old rows deleted by B_ID and FlgT, the
// account rows written with B_ID = d and the seven balance fields empty, and
// the voucher lines tagged with a sub-department and numbered below 1000000
// written in the order of the index hizuke, renumbered d × 10000 + 1, 2, ...
// (a new number when SNo changes or a Sub_No comes back), consecutive lines
// with one SNo and Sub_No folded into one with the amounts rounded and added.
// Same journal mode and synchronous=FULL as the program; the work build is one
// transaction, the B level is read as one snapshot.
//
// Throws PlainError on an SQLite error. It checks nothing the program checks:
// it is meant for data the program merges without complaint.
QList<PlainDepartment> plainMerge(const QString& aLevelFolder, const QString& workFolder);

} // namespace bench
