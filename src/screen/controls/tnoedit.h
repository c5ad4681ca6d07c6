#pragma once

#include <memory>

#include "platform/kit/controls/x_edit.h"
#include "platform/xbase/value.h"

// The system's read-only text: the kit's label with a text colour and a border style.
//
// xbase members: nClrText (black; red + green * 256 + blue * 65536), nBorderStyle (0: no border,
// anything else a plain frame); method SetValue(Value), which shows the value as an edit does.
class TNoEdit : public kit::XLabel {
 public:
  explicit TNoEdit(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(kit::XControl& parent) override;
  void SetValue(const xbase::Value& value);
  // Applies nClrText and nBorderStyle to the window.
  void ApplyLook();

 private:
  double text_colour_ = 0;  // black
  double border_style_ = 0;
};
