#pragma once

#include "store/Sqlite.h"
#include "store/TableLayout.h"

#include <QString>

namespace marubo::bench {

// The work folder's voucher table laid out under another name.
store::TableLayout voucherLayout(const QString& name);

// Fills `table` (of voucherLayout) with `rows` voucher lines, the same for the
// same count: three lines a voucher, dates over a year, codes, amounts with
// halves, descriptions. With `awkwardTexts` the descriptions hold double
// quotes and commas.
void fillVouchers(store::SqliteDb& db, const QString& table, int rows, bool awkwardTexts = false);

} // namespace marubo::bench
