#pragma once

#include <vector>

#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>

namespace kit {

// Windows DrawText format flags, the numbers scripts pass.
enum DrawTextFlag : unsigned {
  kDtLeft = 0x0,
  kDtCenter = 0x1,
  kDtRight = 0x2,
  kDtVCenter = 0x4,
  kDtBottom = 0x8,
  kDtWordBreak = 0x10,
  kDtSingleLine = 0x20,
  kDtCalcRect = 0x400,
  kDtNoPrefix = 0x800,
};

// Text laid out into a rectangle the way DrawText does it, in layout pixels:
// - lines break at "\r\n" (and a lone "\n" or "\r"), unless kDtSingleLine, where they become
//   blanks; with kDtWordBreak, also at blanks where the next word would pass the right edge (a
//   word longer than the width stays whole and overflows); blanks at a break are dropped;
// - each line is placed left, centred (kDtCenter) or right (kDtRight) in the rectangle;
// - kDtVCenter and kDtBottom place a single line (kDtSingleLine only) in the middle or at the
//   bottom; otherwise the lines start at the top;
// - height is that of the lines, or, with kDtVCenter or kDtBottom, the distance from the top
//   of the rectangle to the bottom of the text, as DrawText answers.
// With kDtCalcRect the lines are measured the same way; callers draw nothing then.
struct TextBlock {
  struct Line {
    QPointF baseline;
    QString text;
    double width = 0;
  };
  std::vector<Line> lines;
  int line_height = 0;
  int height = 0;
};

TextBlock LayoutTextBlock(const QFont& font, const QRect& rect, const QString& text, unsigned flags);

// The advance of one line of `text` in `font` at the layout resolution (kLayoutDpi), as
// QFontMetricsF measures it.
double LayoutAdvance(const QFont& font, const QString& text);

}  // namespace kit
