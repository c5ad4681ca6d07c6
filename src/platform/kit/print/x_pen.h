#pragma once

#include <memory>

#include <QPen>

#include "platform/xbase/object.h"

namespace kit {

// The pen of a printer canvas: what lines, rules and rectangle outlines are drawn with.
//
// xbase members: nStyle (number: 0 solid, 1 dashes, 2 dots, 3 dash-dot, 4 dash-dot-dot, 5 none;
// default 0), nWidth (number: device pixels, default 1; 0 draws the thinnest line the device
// has), nColor (number: a Windows colour, default 0, black).
class XPen : public xbase::Object {
 public:
  XPen(int style = 0, int width = 1, double color = 0);
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The pen to draw with, in the pixels of the page.
  QPen ToQPen() const;
};

}  // namespace kit
