/*
 * Decides an explorer bar's next width from its size and the mouse position alone; no widget is
 * touched.
 */
#include "screen/forms/auto_hide.h"

std::optional<int> AutoHideWidth(int width, int height, QPoint mouse) {
  if (mouse.y() < 0 || mouse.y() > height) return std::nullopt;
  if (width > kHiddenBarWidth && mouse.x() > width) return kHiddenBarWidth;
  if (width <= kHiddenBarWidth && mouse.x() >= 0 && mouse.x() <= kHiddenBarWidth) return kShownBarWidth;
  return std::nullopt;
}
