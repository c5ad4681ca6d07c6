#include "platform/kit/x_font.h"

#include "platform/kit/font_map.h"
#include "platform/kit/qt_text.h"

namespace kit {

XFont::XFont() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> XFont::Class() {
  static const auto info = xbase::ClassBuilder<XFont>("XFONT")
                               .Data("cFaceName", xbase::MemberType::kText, xbase::Value::Text("Arial"))
                               .Data("nSize", xbase::MemberType::kNumber, xbase::Value::Integer(10))
                               .Data("lBold", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Data("lItalic", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Data("lUnderline", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Data("lStrikeOut", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Build();
  return info;
}

QFont XFont::ToQFont() const {
  WindowsFont description;
  description.name = FromCp1252(Get("cFaceName").text());
  description.point_size = Get("nSize").number();
  if (description.point_size <= 0) description.point_size = 10;
  description.bold = Get("lBold").logical();
  description.italic = Get("lItalic").logical();
  description.underline = Get("lUnderline").logical();
  QFont font = MakeFont(description);
  font.setStrikeOut(Get("lStrikeOut").logical());
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

}  // namespace kit
