/*
 * Lays out text in a rectangle following DrawText's line-break and alignment flags, measured with
 * the layout device's font metrics. MeasureLines turns the text into lines with widths: it joins
 * them into one line, splits paragraphs, or wraps words. LayoutTextBlock then places those lines,
 * with a height of ascent plus descent, each line aligned on its own, and vertical placement only
 * for a single line. Nothing is drawn here; callers paint at the returned baselines.
 */
#include "platform/kit/print/draw_text.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QFontMetricsF>
#include <QRegularExpression>

#include "platform/kit/print/x_recorded_page.h"

namespace kit {
namespace {

// The regex tries \r\n first, so a CRLF gives one break, not two; empty paragraphs are kept.
QStringList Paragraphs(const QString& text) {
  static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
  return text.split(kLineEnd);
}

// A line of a laid-out text and its advance; a negative width is not measured yet.
struct MeasuredLine {
  QString text;
  double width = -1;
};

// Greedy filling of one paragraph: words go on the line while they fit; a break drops the
// blanks where it falls. A line that was measured whole as it fitted keeps that width.
void WrapParagraph(const QString& paragraph, const QFontMetricsF& metrics, double width,
                   std::vector<MeasuredLine>& lines) {
  MeasuredLine line;
  int position = 0;
  const int length = int(paragraph.size());
  while (position < length) {
    int blanks_end = position;
    while (blanks_end < length && paragraph[blanks_end] == QLatin1Char(' ')) ++blanks_end;
    int word_end = blanks_end;
    while (word_end < length && paragraph[word_end] != QLatin1Char(' ')) ++word_end;
    const QString blanks = paragraph.mid(position, blanks_end - position);
    const QString word = paragraph.mid(blanks_end, word_end - blanks_end);
    const QString candidate = line.text + blanks + word;
    // A line's first word, or blanks with no word, is taken without measuring, so a word wider
    // than the width still starts a line alone. E.g. if "aa bb" is too wide, "aa" is pushed and
    // "bb" starts the next line without its blank.
    if (!line.text.isEmpty() && !word.isEmpty()) {
      const double advance = metrics.horizontalAdvance(candidate);
      if (advance > width) {
        lines.push_back(std::move(line));
        line = MeasuredLine{word, -1};
      } else {
        line = MeasuredLine{candidate, advance};
      }
    } else {
      line = MeasuredLine{candidate, -1};
    }
    position = word_end;
  }
  lines.push_back(std::move(line));
}

// The lines of a text and their widths: what the layout measures, which depends on the font, the
// text, the flags that break lines and (when words break) the width only.
std::vector<MeasuredLine> MeasureLines(const QFontMetricsF& metrics, int width, const QString& text, unsigned flags) {
  std::vector<MeasuredLine> lines;
  if (text.isEmpty()) return lines;
  // Each kind of line end becomes one blank; CRLF is replaced first so that it gives one blank,
  // not two.
  if (flags & kDtSingleLine) {
    QString single = text;
    single.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    single.replace(QLatin1Char('\r'), QLatin1Char(' '));
    lines.push_back({single, -1});
  } else {
    for (const QString& paragraph : Paragraphs(text)) {
      if (flags & kDtWordBreak) {
        WrapParagraph(paragraph, metrics, width, lines);
      } else {
        lines.push_back({paragraph, -1});
      }
    }
  }
  // Wrapped lines lose their trailing blanks, and a line whose text changed is measured again
  // instead of keeping a width that counted the blanks.
  for (MeasuredLine& line : lines) {
    if (flags & kDtWordBreak) {
      const qsizetype kept = line.text.size();
      while (line.text.endsWith(QLatin1Char(' '))) line.text.chop(1);
      if (line.text.size() != kept) line.width = -1;
    }
    if (line.width < 0) line.width = metrics.horizontalAdvance(line.text);
  }
  return lines;
}

}  // namespace

double LayoutAdvance(const QFont& font, const QString& text) {
  return QFontMetricsF(font, const_cast<QPaintDevice*>(&LayoutDevice())).horizontalAdvance(text);
}

TextBlock LayoutTextBlock(const QFont& font, const QRect& rect, const QString& text, unsigned flags) {
  const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(&LayoutDevice()));
  TextBlock block;
  // Line height is ascent plus descent rounded up to whole pixels, with no leading added.
  block.line_height = int(std::ceil(metrics.ascent() + metrics.descent()));
  const double ascent = metrics.ascent();

  // The width is passed only with word break and without single line, so kDtSingleLine wins when
  // both are set.
  const unsigned breaking = flags & (kDtSingleLine | kDtWordBreak);
  const int width = (breaking == kDtWordBreak) ? rect.width() : 0;
  const std::vector<MeasuredLine> lines = MeasureLines(metrics, width, text, breaking);

  const int text_height = block.line_height * int(lines.size());
  int top = rect.top();
  block.height = text_height;
  // E.g. for a rectangle with top 0 and height 100 and a line height of 20, vertical centring
  // gives top 40 and height 60, while bottom gives top 80 and height 100.
  if ((flags & kDtSingleLine) && !lines.empty()) {
    if (flags & kDtBottom) {
      top = rect.bottom() + 1 - text_height;
      block.height = top - rect.top() + text_height;
    } else if (flags & kDtVCenter) {
      top = rect.top() + (rect.height() - text_height) / 2;
      block.height = top - rect.top() + text_height;
    }
  }
  block.lines.reserve(lines.size());
  for (int index = 0; index < int(lines.size()); ++index) {
    TextBlock::Line line;
    line.text = lines[size_t(index)].text;
    line.width = lines[size_t(index)].width;
    double left = rect.left();
    // Centre wins when both centre and right are set. A line wider than the rectangle starts left
    // of the rectangle.
    if (flags & kDtCenter) {
      left = rect.left() + (rect.width() - line.width) / 2.0;
    } else if (flags & kDtRight) {
      left = rect.left() + rect.width() - line.width;
    }
    line.baseline = QPointF(left, top + index * block.line_height + ascent);
    block.lines.push_back(std::move(line));
  }
  return block;
}

}  // namespace kit
