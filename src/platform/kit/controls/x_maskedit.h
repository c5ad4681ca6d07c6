#pragma once

#include <memory>

#include <QString>

#include "platform/kit/controls/picture_mask.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/xbase/value.h"

namespace kit {

// An edit that shows its value through a dBase picture (see picture_mask.h) and reads it back.
// Keys the picture refuses are not typed. The text is read back when the edit loses the focus
// or Enter is pressed; a text that does not parse leaves the value as it was, shows it again and
// puts the reason in the edit's tooltip until a valid text is read.
//
// The kind of value (number or text) follows the value given last: a number makes a numeric
// edit. Without a value it edits text; a text is shown without the blanks that pad it to the
// template, so that there is room to type.
class XMaskEdit : public XEdit {
 public:
  explicit XMaskEdit(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetPicture(const QString& picture);
  const QString& picture() const { return picture_; }
  // Stores `value` and shows it through the picture.
  void SetValue(const xbase::Value& value);
  const xbase::Value& value() const { return value_.value(); }
  // Why the last text read back was refused; empty when it was taken.
  const QString& reason() const { return value_.reason(); }
  // Reads the window's text back now; answers whether it became the value.
  bool Commit();

  void Create(XControl& parent) override;
  // The blank value of the edit's kind: 0 for a number, the empty text for a text.
  void Blank() override;
  bool KeyDown(QKeyEvent& event) override;
  QString FilterTyped(const QString& typed, int position) override;
  void FocusChanged(bool has_focus) override;
  // A bound masked edit gives and takes its value; a text without its trailing blanks.
  xbase::Value EditedValue() override { return value(); }
  void ShowValue(const xbase::Value& value) override;

 private:
  void Rebuild(const xbase::Value& value);
  void Show();

  QString picture_;
  MaskedValue value_;
};

}  // namespace kit
