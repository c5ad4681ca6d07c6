#pragma once

#include <memory>

#include "platform/kit/controls/x_button.h"

// The system's glass button: the hand cursor and the enabling rule. It carries a right number
// and caption (nID_Check, default 0; cID_Check, default "") that nothing reads, and an lHide
// (default .F.) without effect.
class TGlassBtn : public kit::XGlassBtn {
 public:
  explicit TGlassBtn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void Create(kit::XControl& parent) override;

  // With an OnCheckState handler: enabled on .T., disabled on .F. A handler that fails or
  // answers something else leaves the button as it was; the failure is not reported.
  void RequestState() override;
};
