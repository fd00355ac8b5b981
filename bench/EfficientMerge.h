#pragma once

#include <QList>
#include <QString>
#include <array>

namespace bench {

// What the reference merge did with one department of the list.
struct ReferenceDepartment {
    qint64 number = 0;   // d
    qint64 appended = 0; // voucher lines appended to the A level
    // B lines left out, by the reasons the program counts: voucher number from
    // 1000000, no FlgT, negative FlgT, sub-department not selected, common line
    // of which no selected sub-department receives anything.
    std::array<qint64, 5> notCarried{};
};

// The merge's rules written the way a careful programmer would write them
// with the SQLite C API alone, as the yardstick our merge is measured by.
// One connection on the work folder, with the A level attached for the run and
// each B level attached in turn:
// - the selected sub-departments (Bumon, F1 = 1 and F11 = 1);
// - the common lines (FlgT 0) read once, each shared out at once to every
//   selected sub-department by the ratios of its debit and then its credit
//   account (ten-thousandths, the remainder to the first largest ratio), its
//   shares written one after another and its control row (tagged 0, the sum
//   of the shares) right after them;
// - each selected sub-department's own lines copied by one INSERT ... SELECT;
// - the work kamoku, kamoku2 and hojokamoku: the data set's own lists copied,
//   the amounts summed over the selected sub-departments by one UPDATE each;
// - then, in one transaction on the A level, the department's old rows
//   deleted by B_ID and FlgT, the account rows copied with B_ID = d and the
//   seven balance fields empty, and the work lines tagged with a
//   sub-department and numbered below 1000000 written in the order of date,
//   voucher number, line number and sub-department, renumbered d × 10000 + 1,
//   2, ... (a new number when SNo changes or a Sub_No comes back), consecutive
//   lines with one SNo and Sub_No folded into one with the amounts rounded to
//   whole units and added.
// Rollback journal and synchronous=FULL as the program; the work build is one
// transaction that also holds the B level's snapshot.
//
// Throws PlainError on an SQLite error, or when the whole data set (code 0) is
// selected, which this reference does not merge. It checks nothing the program
// checks: it is meant for data the program merges without complaint.
QList<ReferenceDepartment> efficientMerge(const QString& aLevelFolder, const QString& workFolder);

// How the benchmark names this reference in its output.
inline const char* efficientMergeName() {
    return "efficient plain SQLite merge (common lines read once, shares and control rows "
           "written together, own lines by INSERT ... SELECT, one connection)";
}

} // namespace bench
