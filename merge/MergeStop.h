#pragma once

#include "util/UserError.h"

namespace marubo {

// A check of the merge found data that it cannot merge correctly. The run stops
// at the department concerned after showing the message; nothing is written for
// that department, and the departments merged before it stay merged.
class MergeStop : public UserError {
public:
    using UserError::UserError;
};

} // namespace marubo
