#pragma once

#include <memory>

#include "platform/kit/forms/x_statusbar.h"

// The system's status bar: its automatic panels share the width of the bar's parent (see
// ShareStatusWidths), and its clock starts with the first resize.
class TStatusBar : public kit::XStatusBar {
 public:
  explicit TStatusBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void Resize() override;
};
