/*
 * Adds xbase text operations to the kit's canvas: TextOut draws one line, TextRect lays out
 * wrapped or single-line text in a rectangle, and DrawRichEdit hands rich text to the base canvas.
 * Arguments are read by position through Arg, which turns missing ones into nil, and TextArg,
 * which converts text from code page 1252. TextOut and TextRect convert canvas units to pixels,
 * measure with the canvas font, and add text runs, optionally with a background fill, to the
 * current recorded page. Both answer .F. when no page is open.
 */
#include "reports/tcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/windows_color.h"
#include "platform/kit/print/draw_text.h"
#include "platform/xbase/convert.h"

namespace {

using xbase::Value;

// Answers a reference to a static nil for a missing argument, so the result stays valid after the
// call.
const Value& Arg(std::span<const Value> args, size_t index) {
  static const Value nil{};
  return index < args.size() ? args[index] : nil;
}

// Nil gives an empty string; non-text values are first turned into their text form.
QString TextArg(std::span<const Value> args, size_t index) {
  const Value& value = Arg(args, index);
  if (value.is_nil()) return {};
  return kit::FromCp1252(value.is_text() ? value.text() : xbase::TextForm(value));
}

constexpr int kAlignCenter = 6;
constexpr int kAlignRight = 2;

}  // namespace

TCanvas::TCanvas(std::shared_ptr<const xbase::ClassInfo> info) : XCanvas(std::move(info)) {}

// The class description is built once and shared by every TCanvas.
std::shared_ptr<const xbase::ClassInfo> TCanvas::Class() {
  static const auto info = xbase::ClassBuilder<TCanvas>("TCANVAS", XCanvas::Class())
                               .Data("nClrText", xbase::MemberType::kAny)
                               .Method("TextOut", &TCanvas::TextOut)
                               .Method("TextRect", &TCanvas::TextRect)
                               .Method("DrawRichEdit", &TCanvas::DrawRichEdit)
                               .Build();
  return info;
}

Value TCanvas::TextOut(std::span<const Value> args) {
  if (!has_page()) return Value::Logical(false);
  // Positions are truncated to whole pixels; non-numeric coordinates count as 0.
  int x = ToPixels(Arg(args, 0).is_number() ? Arg(args, 0).number() : 0);
  const int y = ToPixels(Arg(args, 1).is_number() ? Arg(args, 1).number() : 0);
  const QString text = TextArg(args, 2);
  const double width = Arg(args, 3).is_number() ? Arg(args, 3).number() : 0;
  // Without a numeric colour argument, nClrText is used. When that is not numeric either, the
  // device's text colour is used, as chosen below.
  Value color = Arg(args, 4).is_number() ? Arg(args, 4) : Get("nClrText");

  const QFont font = this->font();
  const QFontMetricsF metrics = this->metrics();
  const double text_width = kit::LayoutAdvance(font, text);
  double left = x;
  if (width == 0) {
    // Anchor mode: the device aligns left; x moves to where the text starts.
    const int measured = int(std::lround(text_width));
    // Example: x = 300 and a text 101.4 px wide measure 101. Centred, x becomes 250;
    // right-aligned, it becomes 199. Both are clamped at 0.
    if (text_alignment() == kAlignCenter) x = std::max(0, x - measured / 2);
    if (text_alignment() == kAlignRight) x = std::max(0, x - measured);
    left = x;
  } else {
    // Box mode: the device aligns by nTextAlignment on the box's centre or right edge.
    const int box = ToPixels(width);
    if (text_alignment() == kAlignCenter) {
      // Example: x = 100, a box of 200 px and text 101.4 px wide, centred. x becomes 200 and the
      // text starts at 149.3, so in box mode left may fall below 0.
      x += box / 2;
      left = x - text_width / 2.0;
    } else if (text_alignment() == kAlignRight) {
      x += box;
      left = x - text_width;
    }
  }

  kit::XRecordedPage::Text run;
  // y is the top of the text cell; the baseline lies one ascent lower.
  run.baseline = QPointF(left, y + metrics.ascent());
  run.text = text;
  run.font = font;
  run.color = color.is_number() ? kit::ColorFromWindows(color.number()) : text_color();
  // A fill is drawn only for opaque text with a pane colour. It covers the text's width and the
  // font's ascent plus descent.
  if (!transparent() && pane_color()) {
    run.fill = QRectF(left, y, text_width, metrics.ascent() + metrics.descent());
    run.fill_color = *pane_color();
  }
  page()->Add(std::move(run));
  return Value::Logical(true);
}

Value TCanvas::TextRect(std::span<const Value> args) {
  if (!has_page()) return Value::Logical(false);
  const QRectF units = kit::RectArgument(args, 0);
  const QString text = TextArg(args, 1);
  const Value& color = Arg(args, 2);
  const bool word_break = Arg(args, 3).is_logical() ? Arg(args, 3).logical() : true;
  // Caller flags are truncated to an integer and kept. The code adds its own flags on top but
  // never removes one.
  unsigned flags = Arg(args, 4).is_number() ? unsigned(int64_t(Arg(args, 4).number())) : 0u;
  const bool adjust = Arg(args, 5).is_logical() && Arg(args, 5).logical();

  QRect rect = RectToPixels(units.left(), units.top(), units.right(), units.bottom());
  flags |= kit::kDtNoPrefix;
  flags |= word_break ? kit::kDtWordBreak : kit::kDtSingleLine;
  if (text_alignment() == kAlignCenter) flags |= kit::kDtCenter;
  if (text_alignment() == kAlignRight) flags |= kit::kDtRight;

  const QFont font = this->font();
  const int valign = text_valignment();
  // For word-wrapped text, the rectangle grows or shrinks before drawing. Example: height 100 and
  // text 60 give a difference of 40, so valign 0 makes the height 120 and valign 1 makes it 140.
  // With lAdjust and text 120 high, the difference is -20, giving 90 for valign 0 and 120 for
  // valign 1.
  if (valign == 0 || valign == 1) {
    if (word_break && !(flags & kit::kDtCalcRect)) {
      const int measured = kit::LayoutTextBlock(font, rect, text, flags | kit::kDtCalcRect).height;
      const int difference = rect.height() - measured;
      if (adjust || measured < rect.height()) {
        rect.setHeight(rect.height() + (valign == 0 ? difference / 2 : std::abs(difference)));
      }
    } else if (!word_break && valign == 1) {
      flags |= kit::kDtVCenter;
    }
  } else if (valign == 2) {
    flags |= kit::kDtBottom;
  }

  // With DT_CALCRECT set, the text is only measured: no runs are added, but the pen still moves
  // and the height is answered.
  const kit::TextBlock block = kit::LayoutTextBlock(font, rect, text, flags);
  if (!(flags & kit::kDtCalcRect)) {
    const QFontMetricsF metrics = this->metrics();
    for (const kit::TextBlock::Line& line : block.lines) {
      kit::XRecordedPage::Text run;
      run.baseline = line.baseline;
      run.text = line.text;
      run.font = font;
      run.color = color.is_number() ? kit::ColorFromWindows(color.number()) : text_color();
      // Every line is clipped to the final rectangle.
      run.clip = QRectF(rect);
      if (!transparent() && pane_color()) {
        // The fill box starts one ascent above each line's baseline and is one line height tall.
        run.fill = QRectF(line.baseline.x(), line.baseline.y() - metrics.ascent(), line.width, block.line_height);
        run.fill_color = *pane_color();
      }
      page()->Add(std::move(run));
    }
  }
  // The pen moves to the right edge, one text height below the top, in canvas units.
  MoveTo(units.right(), units.top() + ToUnits(block.height));
  return Value::Number(ToUnits(block.height));
}

Value TCanvas::DrawRichEdit(std::span<const Value> args) {
  size_t next = 0;
  // next receives the index of the first argument after the rectangle, so the text and colour
  // follow however many arguments the rectangle took.
  const QRectF units = kit::RectArgument(args, 0, &next);
  const Value& text = Arg(args, next);
  const Value& color = Arg(args, next + 1);
  const std::string rtf = text.is_nil() ? std::string() : text.is_text() ? text.text() : xbase::TextForm(text);
  return Value::Logical(
      XCanvas::DrawRichEdit(units, rtf, color.is_number() ? kit::ColorFromWindows(color.number()) : text_color()));
}
