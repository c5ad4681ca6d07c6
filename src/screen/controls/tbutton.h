#pragma once

#include <memory>

#include "platform/kit/controls/x_button.h"

// The system's push button: the kit's button with the hand cursor.
class TButton : public kit::XButton {
 public:
  explicit TButton(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void Create(kit::XControl& parent) override;
};
