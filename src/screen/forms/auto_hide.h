#pragma once

#include <optional>

#include <QPoint>

// The self-hiding rule of an explorer bar, checked on each tick of its timer while its form is
// active. `mouse` is in the bar's coordinates. Only while the mouse is vertically within the bar
// (0 <= y <= height): a bar wider than 8 pixels shrinks to 8 when the mouse is to its right
// (x > width), and a bar 8 pixels wide or less widens to 200 when the mouse is within its first
// 8 pixels (0 <= x <= 8). Answers the new width, or nothing when the bar stays as it is.
std::optional<int> AutoHideWidth(int width, int height, QPoint mouse);

inline constexpr int kHiddenBarWidth = 8;
inline constexpr int kShownBarWidth = 200;
