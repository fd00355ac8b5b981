/*
 * Entry points of the department work-data build on the data module: each one packs the module's B
 * level folder, its two database handles and the selected sub-departments into a DepartmentInput
 * with number 0.
 */
#include "Calc.h"

#include "AccountTotals.h"
#include "SubDepartments.h"
#include "VoucherCollection.h"

namespace marubo {

namespace {

DepartmentInput currentDepartment(TDM& dm) {
    return {0, dm.BumonPath, dm.Database2, dm.Database3, readSelectedSubDepartments(dm.Database2)};
}

} // namespace

TCalc::TCalc(TDM& dataModule) : dm(dataModule) {}

void TCalc::makeDenpyou() {
    const auto pumpEvents = [this] {
        if (processEvents)
            processEvents();
    };
    const VoucherTally tally = collectVouchers(
        currentDepartment(dm),
        [&](qint64 subDepartment) {
            dm.BumonNo = subDepartment;
            dm.BumonCD = QString::number(subDepartment);
            pumpEvents();
        },
        pumpEvents);
    // An empty share table leaves AnbunKin as it was.
    if (!tally.lastShares.entries.empty())
        dm.AnbunKin = tally.lastShares.entries; // the last allocation's shares
}

void TCalc::SetTable() {
    buildAccountTotals(currentDepartment(dm));
}

} // namespace marubo
