/*
 * Converts between QColor and Windows colour numbers, whose low byte is red.
 */
#include "platform/kit/app/windows_color.h"

#include <cstdint>

namespace kit {

QColor ColorFromWindows(double number) {
  // The number goes through int64_t so that a negative one keeps its low bits: -1 gives white.
  const auto value = static_cast<uint32_t>(static_cast<int64_t>(number) & 0xFFFFFF);
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

double WindowsFromColor(const QColor& color) {
  return double(color.red()) + 256.0 * color.green() + 65536.0 * color.blue();
}

}  // namespace kit
