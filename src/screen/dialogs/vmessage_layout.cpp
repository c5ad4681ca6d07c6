/*
 * Splits a message into display lines and works out the option box's geometry from measured pixel
 * widths, without any widget. ComputeMsgOptionsLayout works in a fixed order: text area, then
 * form, then buttons, then the screen caps. The button width and button offset are settled before
 * the caps and are not recomputed after them.
 */
#include "screen/dialogs/vmessage_layout.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

namespace {
constexpr int kWrapColumn = 79;
}  // namespace

QStringList MessageLines(const QString& text) {
  QStringList lines;
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\n|\r"));
  for (QString line : text.split(kBreak)) {
    while (line.size() > kWrapColumn) {
      // The search runs backwards from index 79, so the kept part is at most 79 characters long. A
      // blank at index 0 would give an empty piece and never shorten the line, so it forces a hard
      // cut instead. A 100-character line without blanks becomes 79 + 21.
      qsizetype cut = line.lastIndexOf(QLatin1Char(' '), kWrapColumn);
      if (cut <= 0) cut = kWrapColumn;
      lines.append(line.left(cut));
      // Trimming drops the blank the cut landed on, so the next line does not start with it.
      line = line.mid(cut).trimmed();
    }
    lines.append(line);
  }
  return lines;
}

MsgOptionsLayout ComputeMsgOptionsLayout(const MsgOptionsMeasures& measures) {
  MsgOptionsLayout layout;
  const int image_pad = measures.has_image ? 45 : 0;
  // Counting at least one button keeps the divisions by count below defined when there are no
  // captions.
  const int count = std::max<int>(1, static_cast<int>(measures.caption_widths.size()));

  double text_width = measures.title_width + 30;
  for (int width : measures.line_widths) text_width = std::max<double>(text_width, width + 60);
  const double lines = static_cast<double>(std::max<size_t>(1, measures.line_widths.size()));
  double text_height = std::max(100.0, (lines + 0.5) * measures.line_height * 1.2);

  double form_height = std::max(180.0, text_height + 97);
  double form_width = std::max(400.0, text_width + 10 + image_pad);

  double button_width = 0;
  for (int width : measures.caption_widths) button_width = std::max(button_width, width * 1.2);
  // The buttons fill the form evenly, with one pixel between neighbours. A 400-pixel form with
  // three 60-pixel captions gives max(72, (400 - 20 - 2) / 3) = 126.
  button_width = std::max(button_width, (form_width - 20 - (count - 1)) / count);
  // Continuing the example, 3 * 126 + 3 + 4 = 385 fits the 400-pixel form, so the form does not
  // widen.
  const double button_row = count * button_width + count + 4;
  if (form_width < button_row) {
    form_width += 60 + (count - 1);
    form_width = std::max(form_width, button_row + image_pad);
  }
  // Continuing the example, (400 - 385 - 5) / 2 + 1 = 6.
  layout.first_button_left = static_cast<int>((form_width - button_row - 5) / 2 + 1);
  text_width = form_width - 20 - (measures.has_image ? 45 : 5);

  if (measures.usable_height > 0) form_height = std::min(form_height, measures.usable_height * 0.8);
  if (measures.usable_width > 0) form_width = std::min(form_width, measures.usable_width * 0.9);
  text_height = std::min(text_height, form_height * 0.8);
  // A capped form keeps its text area inside it.
  text_width = std::min(text_width, form_width - 20 - (measures.has_image ? 45 : 5));

  layout.form_width = static_cast<int>(form_width);
  layout.form_height = static_cast<int>(form_height);
  layout.text_width = static_cast<int>(text_width);
  layout.text_height = static_cast<int>(text_height);
  layout.button_width = static_cast<int>(button_width);
  // The buttons sit 10 pixels below the text area and keep the default height of 50.
  layout.button_top = layout.text_height + 10;
  return layout;
}
