#pragma once

#include <QString>

namespace marubo {

// The reason for a failed file operation, in Japanese, from the system's error
// number (the system's own text is English on most machines).
QString systemErrorText(int error);

} // namespace marubo
