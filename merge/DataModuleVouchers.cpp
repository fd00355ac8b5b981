// The data module's voucher collection, on the merge's rules.

#include "VoucherCollection.h"
#include "store/DataModule.h"

namespace marubo {

void TDM::WdenpyoMake() {
    VoucherCollection collection(Database2, Database3);
    collection.collect(BumonNo);
    if (!collection.lastShares().entries.empty())
        AnbunKin = collection.lastShares().entries; // the last allocation's shares
}

} // namespace marubo
