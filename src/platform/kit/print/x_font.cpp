/*
 * Backs the scripted XFONT object, whose data members describe a font. ToQFont turns those members
 * into a QFont, which is cached along with its layout metrics. Set clears both caches, so the next
 * ToQFont or LayoutMetrics call rebuilds them from the members as they stand.
 */
#include "platform/kit/print/x_font.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/x_recorded_page.h"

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
                               .Data("nWidth", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Build();
  return info;
}

void XFont::Set(std::string_view name, const xbase::Value& value) {
  Object::Set(name, value);
  font_.reset();
  metrics_.reset();
}

QFont XFont::ToQFont() const {
  if (font_) return *font_;
  WindowsFont description;
  description.name = FromCp1252(Get("cFaceName").text());
  description.point_size = Get("nSize").number();
  // A size of zero or less falls back to 10 points.
  if (description.point_size <= 0) description.point_size = 10;
  description.bold = Get("lBold").logical();
  description.italic = Get("lItalic").logical();
  description.underline = Get("lUnderline").logical();
  QFont font = MakeFont(description);
  font.setStrikeOut(Get("lStrikeOut").logical());
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  // The width is read in tenths of the face's own: 10 (the settings' default) draws the face as
  // drawn, 20 twice as wide, 5 half; 0 leaves it as drawn.
  const double width = Get("nWidth").number();
  // The stretch is a percentage clamped to 1..4000. A width equal to kNaturalFontWidth, or of 0 or
  // less, leaves the face unstretched.
  if (width > 0 && width != kNaturalFontWidth) {
    font.setStretch(int(std::lround(std::clamp(100.0 * width / kNaturalFontWidth, 1.0, 4000.0))));
  }
  // Kept until the next Set clears it.
  font_ = font;
  return font;
}

QFontMetricsF XFont::LayoutMetrics() const {
  // Built from ToQFont on first use and measured on the layout device.
  if (!metrics_) metrics_.emplace(ToQFont(), const_cast<QPaintDevice*>(&LayoutDevice()));
  return *metrics_;
}

}  // namespace kit
