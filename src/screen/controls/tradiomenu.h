#pragma once

#include <memory>

#include "platform/kit/controls/x_radiomenu.h"

// The system's radio menu: a column of choices of which one is chosen, by its 1-based position
// (0: none). A choice made by the user raises OnChange(oSender); setting nOption raises nothing.
//
// xbase members: aItems (array of texts; may be assigned before creation), nOption (the chosen
// position; a position outside the choices chooses nothing).
class TRadioMenu : public kit::XRadioMenu {
 public:
  explicit TRadioMenu(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
};
