#pragma once

#include <string_view>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QString>

namespace kit {

class XCanvas;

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
// text (code page 1252) as a whole.
std::vector<RichRun> ParseRichText(std::string_view rtf);

// Draws rich text on the canvas's page, word-wrapped to the box (canvas units) and clipped to it,
// in the canvas font changed run by run; answers false between pages.
bool DrawRichText(XCanvas& canvas, const QRectF& box, std::string_view rtf, const QColor& default_color);

}  // namespace kit
