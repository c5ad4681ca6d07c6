#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

#include "platform/kit/controls/x_edit.h"
#include "platform/xbase/object.h"

class QKeyEvent;

// What every edit of the system adds to the kit's edits (TEdit, TMaskEdit and the edits derived
// from them): the focus colours, the upper-case setting, Up and Down between edits, and the
// reading of the edit's Cargo text.
//
// Colours are numbers in the xBase way: red + green * 256 + blue * 65536.
namespace edit_rules {

constexpr double Rgb(int red, int green, int blue) { return red + green * 256.0 + blue * 65536.0; }
QColor ToColor(const xbase::Value& colour);

inline constexpr double kLightSkyBlue = Rgb(135, 206, 250);
inline constexpr double kLightSteelBlue = Rgb(176, 196, 222);
inline constexpr double kBlack = Rgb(0, 0, 0);
inline constexpr double kBlue = Rgb(0, 0, 255);

// Declares TEdit's members on a class: lAutoSelect, nDefaultValue, nClrPaneFocus, nClrTextFocus,
// nClrBorder, lChanged. (cPicture is declared by each edit: the masked edit formats by it.)
template <class T>
xbase::ClassBuilder<T>& AddEditMembers(xbase::ClassBuilder<T>& builder) {
  using xbase::MemberType;
  using xbase::Value;
  return builder.Data("lAutoSelect", MemberType::kLogical, Value::Logical(true))
      .Data("nDefaultValue", MemberType::kAny)
      .Data("nClrPaneFocus", MemberType::kNumber, Value::Number(kLightSkyBlue))
      .Data("nClrTextFocus", MemberType::kNumber, Value::Number(kBlack))
      .Data("nClrBorder", MemberType::kNumber, Value::Number(kBlue))
      .Data("lChanged", MemberType::kLogical, Value::Logical(false));
}

// The items of a list control as a language array of texts, and back (elements that are not
// texts are written as an edit shows them).
xbase::Value ItemsValue(const QStringList& items);
QStringList ItemsFromValue(const xbase::Value& items);

// The edit's Cargo when it is a text, else the empty text.
QString CargoText(const kit::XEdit& edit);
// Cargo begins with "%": a numeric field.
bool IsNumericField(const kit::XEdit& edit);

// Applied when the edit is created: a numeric field gets the light steel blue focus background,
// and typed letters become upper case when AppData's DEFAULT_TEXTO is exactly "Mayusculas".
void ApplyOnCreate(kit::XEdit& edit);
// Makes the kit's focus style from the edit's colour members (read each time the edit gets the
// focus, so later assignments count), and selects the whole text when lAutoSelect is on.
void ApplyOnFocus(kit::XEdit& edit);
// The text of the edit changed: sets lChanged and, while the edit has a window, raises OnChange.
void Change(kit::XEdit& edit);
// Up and Down move to the previous and next control; answers true when it consumed the key. In a
// multi-line edit (a memo) they keep their ordinary meaning.
bool KeyDown(kit::XEdit& edit, const QKeyEvent& event);
// With "@9" in Cargo: the main form's OnPictureEdit answer (a text) to append to the edit's
// picture. Nothing when there is no "@9", no main form, no handler or an answer that is no text.
std::optional<QString> ExtraPicture(const kit::XEdit& edit);

}  // namespace edit_rules
