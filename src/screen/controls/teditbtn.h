#pragma once

#include <memory>

#include "screen/controls/tmaskedit.h"

// The system's edit with a button: a TMaskEdit (so everything TEdit and TMaskEdit add holds) with
// the kit's button at its right end; clicking it or F2 raises OnBtnClick(oSender).
// F3 calls ClickF3 and is consumed.
//
// xbase: event OnBtnClickF3 (oSender, Value); method ClickF3.
class TEditBtn : public TMaskEdit {
 public:
  explicit TEditBtn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(kit::XControl& parent) override;
  bool KeyDown(QKeyEvent& event) override;

  // Raises OnBtnClickF3 with a copy of the edit's current value (the text typed so far read
  // back first); an answer other than nothing becomes the value. Errors of the handler are not
  // trapped here: they go on to the caller (from a key, to the kit's error handler).
  void ClickF3();
};
