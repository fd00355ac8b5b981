#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace marubo {

// The sizes the icon is drawn at, for the window and for the desktop's menu.
QList<int> programIconSizes();

// The program's icon, `size` pixels square: three department sheets below,
// joined by arrows to the one upper-level sheet they are totalled into.
QImage programIconImage(int size);

// The icon at every size of programIconSizes().
QIcon programIcon();

} // namespace marubo
