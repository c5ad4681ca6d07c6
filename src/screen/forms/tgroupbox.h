#pragma once

#include <memory>

#include "platform/kit/forms/x_container.h"
#include "screen/forms/tballoon.h"

// The system's group box: while the mouse is over it, a balloon shows its cTooltip (text,
// default ""); the balloon shown is oTooltip, nothing while none is showing.
class TGroupBox : public kit::XGroupBox {
 public:
  explicit TGroupBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The mouse moved to `position` (the box's coordinates): a balloon with cTooltip is shown
  // there when none is showing.
  void WMMouseMove(QPoint position);
  // The mouse left: the balloon goes.
  void WMMouseLeave();
  TBalloon* tooltip() const { return tooltip_.get(); }

  void MouseMoved(QPoint position) override { WMMouseMove(position); }
  void MouseLeft() override { WMMouseLeave(); }

 private:
  std::shared_ptr<TBalloon> tooltip_;
};
