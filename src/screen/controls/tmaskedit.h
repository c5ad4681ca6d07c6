#pragma once

#include <memory>

#include "platform/kit/controls/x_maskedit.h"

// The system's masked edit: the kit's masked edit with everything TEdit adds (focus colours,
// upper case under "Mayusculas", Up and Down between edits, the members of TEdit), and, when
// its Cargo is a text beginning with "%" (a numeric field):
//   - F9, when AppData's lMiniCalc is on and "C" is in Cargo, opens the pop-up calculator preset
//     with the value; its OK makes the calculator's display the value;
//   - Ctrl+Plus and Ctrl+Minus raise OnCtrlPlus / OnCtrlMinus (oSender, Value); an answer that
//     is a number becomes the value. Errors of the handler are ignored, and the key is consumed
//     also when no handler is assigned.
// With "@9" in Cargo, the answer of the main form's OnPictureEdit (a text) is appended to the
// picture when the edit is created. xbase members: those of TEdit, cPicture (the picture).
class TMaskEdit : public kit::XMaskEdit {
 public:
  explicit TMaskEdit(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(kit::XControl& parent) override;
  // The value becomes nDefaultValue; without one, the kit's blank value.
  void Blank() override;
  bool KeyDown(QKeyEvent& event) override;
  void FocusChanged(bool has_focus) override;
  // Every change of the text sets lChanged and raises OnChange, as in TEdit; a bound field shown
  // again raises nothing.
  void TextChanged() override;
  void ShowValue(const xbase::Value& value) override;

 private:
  void RaiseStep(const char* event);

  bool quiet_ = false;
};
