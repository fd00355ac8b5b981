#include "EngineError.h"

namespace marubo::store {

EngineError::EngineError(Kind kind, const QString& message) : UserError(message), kind_(kind) {}

} // namespace marubo::store
