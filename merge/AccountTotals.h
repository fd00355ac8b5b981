#pragma once

#include "Department.h"

namespace marubo {

// Rebuilds the work kamoku, kamoku2 and hojokamoku of a department: the lists
// of accounts and sub-accounts come from the B level as a whole (B_ID 0, and
// the whole hojokamoku), the amounts are the sums over the selected
// sub-departments' rows with the same key. An amount that no selected
// sub-department has stays null; a null amount counts as 0.
void buildAccountTotals(const DepartmentInput& department);

} // namespace marubo
