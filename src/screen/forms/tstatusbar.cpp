/*
 * On each resize, shares the width of the bar's parent among its panels and then lays the panels
 * out.
 */
#include "screen/forms/tstatusbar.h"

#include <vector>

#include <QTimer>

#include "screen/forms/status_share.h"

TStatusBar::TStatusBar(std::shared_ptr<const xbase::ClassInfo> info) : XStatusBar(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TStatusBar::Class() {
  static const auto info = xbase::ClassBuilder<TStatusBar>("TSTATUSBAR", XStatusBar::Class()).Build();
  return info;
}

void TStatusBar::Resize() {
  std::vector<StatusPanelWidth> widths;
  for (const Panel& panel : panels()) widths.push_back({panel.width, panel.min_width, panel.auto_size});
  std::vector<int> shared = ShareStatusWidths(parent_width(), widths);
  // Widths are written back by index, so ShareStatusWidths answers in panel order.
  for (size_t i = 0; i < shared.size(); ++i) panels()[i].width = shared[i];
  // Because the clock starts only when inactive, a running clock is not restarted on every resize.
  if (clock_timer() != nullptr && !clock_timer()->isActive()) clock_timer()->start();
  LayoutPanels();
}
