/*
 * Describes a canvas pen as three xbase numbers and turns them into a QPen when drawing. The
 * constructor stores its arguments through Set, so they land in the same members scripts read and
 * write.
 */
#include "platform/kit/print/x_pen.h"

#include "platform/kit/app/windows_color.h"

namespace kit {

XPen::XPen(int style, int width, double color) : Object(Class()) {
  Set("nStyle", xbase::Value::Integer(style));
  Set("nWidth", xbase::Value::Integer(width));
  Set("nColor", xbase::Value::Number(color));
}

std::shared_ptr<const xbase::ClassInfo> XPen::Class() {
  static const auto info = xbase::ClassBuilder<XPen>("XPEN")
                               .Data("nStyle", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Data("nWidth", xbase::MemberType::kNumber, xbase::Value::Integer(1))
                               .Data("nColor", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Build();
  return info;
}

QPen XPen::ToQPen() const {
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                             Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  // The style is truncated to an integer: 2.7 becomes 2, dots.
  const int style = int(Get("nStyle").number());
  QPen pen(ColorFromWindows(Get("nColor").number()));
  // Styles outside 0 to 5, such as -1 or 6, give a solid line instead of reading past the table.
  pen.setStyle(style >= 0 && style <= 5 ? kStyles[style] : Qt::SolidLine);
  // Negative widths become 0, which Qt draws as a cosmetic one-pixel line.
  pen.setWidthF(std::max(0.0, Get("nWidth").number()));
  // Flat caps end lines at their coordinates instead of extending them by half the width.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

}  // namespace kit
