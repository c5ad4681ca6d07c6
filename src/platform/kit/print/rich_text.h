#pragma once

#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "platform/kit/print/x_recorded_page.h"

namespace kit {

// A run of rich text: its characters and how they look.
struct RichRun {
  QString text;  // "\n" alone: a line break
  bool bold = false;
  bool italic = false;
  bool underline = false;
  double points = 0;  // 0: the canvas font's size
  QColor color;       // invalid: the default colour
};

// Reads the rich text (RTF) subset documents carry: groups, \b \i \ul (and their 0 forms,
// \ulnone), \fs (half points), \cf with its \colortbl, \par and \line (line breaks), \tab, \uN
// (with its one replacement character skipped) and \'hh (code page 1252); other destinations
// (\fonttbl, \stylesheet, \info, \*...) are skipped. Groups nested deeper than 100, or braces that
// do not balance, leave the rest as plain text. A text that does not start with "{\rtf" is plain
// text (code page 1252) as a whole. Plain text keeps its line ends (CR LF, LF or CR) as line
// breaks.
std::vector<RichRun> ParseRichText(std::string_view rtf);

// The text runs of rich text laid out in `box` (layout pixels): the base font changed run by run,
// words wrapped at the box's right edge, lines from its top, each run clipped to the box; lines
// that would start at or below its bottom are left out, and an empty box holds nothing. Runs
// without a colour of their own take `default_color`. XCanvas::DrawRichEdit records them.
std::vector<XRecordedPage::Text> LayOutRichText(std::string_view rtf, const QFont& base, const QRectF& box,
                                                const QColor& default_color);

}  // namespace kit
