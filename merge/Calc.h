#pragma once

#include "store/DataModule.h"

#include <functional>

namespace marubo {

// The work-data build of one department data set (the B level that AAA2
// points at): its vouchers and its account totals over the selected
// sub-departments, written into the work folder (WWW). The build itself lives
// in VoucherCollection and AccountTotals; these are its entry points on the
// data module's handles.
class TCalc {
public:
    explicit TCalc(TDM& dm);

    // Collects the voucher lines of every selected sub-department into the work
    // denpyou1 (emptied first); BumonNo and BumonCD follow the sub-department
    // being collected.
    void makeDenpyou();
    // Rebuilds the work kamoku, kamoku2 and hojokamoku from the data set's own
    // account lists, with the amounts summed over the selected sub-departments.
    void SetTable();

    // Called after each sub-department's vouchers and every so many common lines,
    // so that a window can repaint.
    std::function<void()> processEvents;

    TDM& dm;
};

} // namespace marubo
