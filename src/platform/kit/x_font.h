#pragma once

#include <memory>

#include <QFont>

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

  // The font as it is laid out on pages: the substituted family at the point size, without
  // hinting, so that its widths scale exactly to every device.
  QFont ToQFont() const;
};

}  // namespace kit
