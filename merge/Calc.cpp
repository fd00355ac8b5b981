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
    const VoucherTally tally = collectVouchers(currentDepartment(dm), [this](qint64 subDepartment) {
        dm.BumonNo = subDepartment;
        dm.BumonCD = QString::number(subDepartment);
        if (processEvents)
            processEvents();
    });
    if (!tally.lastShares.entries.empty())
        dm.AnbunKin = tally.lastShares.entries; // the last allocation's shares
}

void TCalc::SetTable() {
    buildAccountTotals(currentDepartment(dm));
}

} // namespace marubo
