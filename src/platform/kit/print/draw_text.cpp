#include "platform/kit/print/draw_text.h"

#include <cmath>

#include <QFontMetricsF>
#include <QRegularExpression>

#include "platform/kit/print/x_recorded_page.h"

namespace kit {
namespace {

QStringList Paragraphs(const QString& text) {
  static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
  return text.split(kLineEnd);
}

// Greedy filling of one paragraph: words go on the line while they fit; a break drops the
// blanks where it falls.
void WrapParagraph(const QString& paragraph, const QFontMetricsF& metrics, double width, QStringList& lines) {
  QString line;
  int position = 0;
  const int length = int(paragraph.size());
  while (position < length) {
    int blanks_end = position;
    while (blanks_end < length && paragraph[blanks_end] == QLatin1Char(' ')) ++blanks_end;
    int word_end = blanks_end;
    while (word_end < length && paragraph[word_end] != QLatin1Char(' ')) ++word_end;
    const QString blanks = paragraph.mid(position, blanks_end - position);
    const QString word = paragraph.mid(blanks_end, word_end - blanks_end);
    const QString candidate = line + blanks + word;
    if (!line.isEmpty() && !word.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
      lines.append(line);
      line = word;
    } else {
      line = candidate;
    }
    position = word_end;
  }
  lines.append(line);
}

}  // namespace

TextBlock LayoutTextBlock(const QFont& font, const QRect& rect, const QString& text, unsigned flags) {
  const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(&LayoutDevice()));
  TextBlock block;
  block.line_height = int(std::ceil(metrics.ascent() + metrics.descent()));
  const double ascent = metrics.ascent();

  QStringList lines;
  if (flags & kDtSingleLine) {
    QString single = text;
    single.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    single.replace(QLatin1Char('\r'), QLatin1Char(' '));
    lines.append(single);
  } else {
    for (const QString& paragraph : Paragraphs(text)) {
      if (flags & kDtWordBreak) {
        WrapParagraph(paragraph, metrics, rect.width(), lines);
      } else {
        lines.append(paragraph);
      }
    }
  }
  if (text.isEmpty()) lines.clear();

  const int text_height = block.line_height * int(lines.size());
  int top = rect.top();
  block.height = text_height;
  if ((flags & kDtSingleLine) && !lines.isEmpty()) {
    if (flags & kDtBottom) {
      top = rect.bottom() + 1 - text_height;
      block.height = top - rect.top() + text_height;
    } else if (flags & kDtVCenter) {
      top = rect.top() + (rect.height() - text_height) / 2;
      block.height = top - rect.top() + text_height;
    }
  }
  for (int index = 0; index < int(lines.size()); ++index) {
    TextBlock::Line line;
    line.text = lines[index];
    while (line.text.endsWith(QLatin1Char(' ')) && (flags & kDtWordBreak)) line.text.chop(1);
    line.width = metrics.horizontalAdvance(line.text);
    double left = rect.left();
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
