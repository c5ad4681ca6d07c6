#pragma once

#include <memory>

#include <QString>

#include "platform/kit/controls/x_edit.h"
#include "platform/xbase/value.h"

// The system's text edit. While it has the focus its background is nClrPaneFocus (light sky
// blue; light steel blue when Cargo begins with "%") and a 2-pixel frame in nClrBorder runs along
// its edge. With AppData's DEFAULT_TEXTO "Mayusculas" typed letters become upper case. Up and
// Down move the focus to the previous and next control. Every change of the text sets lChanged
// and raises OnChange(oSender). With "@9" in Cargo, the main form's OnPictureEdit answer is
// appended to cPicture when the edit is created. Its exit check raises OnExit(oSender, oNext)
// when the focus has left it for oNext (see kit::XEdit): the answer .F. keeps the focus in it.
//
// xbase members: lAutoSelect (true), nDefaultValue, nClrPaneFocus, nClrTextFocus (black),
// nClrBorder (blue), lChanged (false), cPicture (""); methods Change, Blank, SetValue(Value,
// lWithEvent).
class TEdit : public kit::XEdit {
 public:
  explicit TEdit(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(kit::XControl& parent) override;
  // Sets lChanged and, while the edit has a window, raises OnChange.
  void Change();
  // The value becomes nDefaultValue.
  void Blank() override;
  // The text becomes `value` written as text (empty for nothing); unless `with_event`, trailing
  // blanks are cut and the window's change raises no OnChange. Answers the stored text.
  QString SetValue(const xbase::Value& value, bool with_event = false);

  bool KeyDown(QKeyEvent& event) override;
  void FocusChanged(bool has_focus) override;
  void TextChanged() override;
  // Shows a bound field's value without raising OnChange.
  void ShowValue(const xbase::Value& value) override;

 private:
  bool quiet_ = false;  // a SetValue without event is replacing the window's text
};

// The value as an edit shows it: a text as it is, nothing as the empty text, anything else as
// Transform writes it without a picture.
QString EditText(const xbase::Value& value);
