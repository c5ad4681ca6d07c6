#pragma once

#include <vector>

// How a status bar shares its width among its automatic panels.
struct StatusPanelWidth {
  int width = 0;
  int min_width = 0;
  bool auto_size = false;
};

// The widths after the bar's parent has become `parent_width` wide. The fixed panels' widths are
// summed (S) and the automatic ones counted (A); each automatic panel gets the share
// (parent_width - S) / A - 10 when its minimum width is strictly smaller than the share, and
// keeps its width otherwise. Fixed panels keep theirs.
std::vector<int> ShareStatusWidths(int parent_width, const std::vector<StatusPanelWidth>& panels);
