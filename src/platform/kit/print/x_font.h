#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QFont>
#include <QFontMetricsF>

#include "platform/xbase/object.h"

namespace kit {

// A font of a printer canvas, described the Windows way; the installed face comes from the
// kit's font table (font_map.h).
//
// xbase members: cFaceName (text, default "Arial"), nSize (number: points, default 10), lBold,
// lItalic, lUnderline, lStrikeOut (logicals, default .F.).
class XFont : public xbase::Object {
 public:
  XFont();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Any member that changes makes the font anew.
  void Set(std::string_view name, const xbase::Value& value) override;

  // The font as it is laid out on pages: the substituted family at the point size, without
  // hinting, so that its widths scale exactly to every device. Made once per description: every
  // run recorded with it shares one font.
  QFont ToQFont() const;
  // Its measures at kLayoutDpi, made once per description as well.
  QFontMetricsF LayoutMetrics() const;

 private:
  mutable std::optional<QFont> font_;
  mutable std::optional<QFontMetricsF> metrics_;
};

}  // namespace kit
