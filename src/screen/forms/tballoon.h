#pragma once

#include <memory>

#include "platform/kit/forms/x_balloon.h"

// The system's balloon tooltip; oForm names the form it belongs to (nil by default).
class TBalloon : public kit::XBalloon {
 public:
  explicit TBalloon(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
};
