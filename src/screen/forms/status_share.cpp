#include "screen/forms/status_share.h"

#include <cstddef>

std::vector<int> ShareStatusWidths(int parent_width, const std::vector<StatusPanelWidth>& panels) {
  std::vector<int> widths;
  int automatic = 0;
  int fixed_sum = 0;
  for (const StatusPanelWidth& panel : panels) {
    widths.push_back(panel.width);
    if (panel.auto_size) {
      ++automatic;
    } else {
      fixed_sum += panel.width;
    }
  }
  if (automatic == 0) return widths;
  // Ten pixels per automatic panel stay free for the bar's size grip and panel borders.
  const int share = (parent_width - fixed_sum) / automatic - 10;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (panels[i].auto_size && panels[i].min_width < share) widths[i] = share;
  }
  return widths;
}
