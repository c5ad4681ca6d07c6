#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>

#include "platform/kit/forms/x_explorerbar.h"

// The system's explorer bar, which can hide itself: with lAutoHide on, a 200 ms timer
// (oTimeHide) runs TimeHide, which narrows the bar to a strip when the mouse leaves it to the
// right and widens it again when the mouse comes back over the strip (see AutoHideWidth).
class TExplorerBar : public kit::XExplorerBar {
 public:
  explicit TExplorerBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void Create(kit::XControl& parent) override;

  bool auto_hide() const;
  void SetAutoHide(bool auto_hide);
  QTimer* time_hide() const { return time_hide_.data(); }

  // One tick: writes whether the bar's form is active to the debug output; then, only while
  // it is, applies the self-hiding rule to the mouse position `mouse_global` (the cursor's
  // position when not given).
  void TimeHide();
  void TimeHide(QPoint mouse_global);

 private:
  QPointer<QTimer> time_hide_;  // owned by the bar's window
};
