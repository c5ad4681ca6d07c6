#pragma once

#include <QColor>

namespace kit {

// Colours as the system's settings and scripts give them: Windows numbers, red + 256 * green +
// 65536 * blue. Bits above the 24 colour bits are ignored.
QColor ColorFromWindows(double number);
double WindowsFromColor(const QColor& color);

}  // namespace kit
