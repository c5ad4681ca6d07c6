#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QFont>
#include <QFontMetricsF>

#include "platform/xbase/object.h"

namespace kit {

// The font width (XFont's nWidth) that draws a face at its natural width.
inline constexpr double kNaturalFontWidth = 10;

// A font of a printer canvas, described the Windows way; the installed face comes from the
// kit's font table (font_map.h).
//
// xbase members: cFaceName (text, default "Arial"), nSize (number: points, default 10), lBold,
// lItalic, lUnderline, lStrikeOut (logicals, default .F.), nWidth (number: the width in tenths of
// the face's natural width, whatever the size: 10 draws the face as designed, 15 half as wide
// again, 5 half as wide; 0, the default, is the face's own). A width other than 10 stretches the
// face horizontally (QFont stretch nWidth x 10 %, within Qt's 1-4000 %).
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
