#pragma once

#include <memory>
#include <span>

#include "platform/kit/print/x_canvas.h"

// The system's canvas: the kit's, with the text colour nClrText and the two text operations
// every printout uses.
//
// TextOut(nX, nY, cText, nWidth, nColor): draws one line whose cell top is nY (its baseline
// lies the font's ascent lower). Without a width (nil or 0) nX is the anchor of the text by
// nTextAlignment: its left edge, its centre (6) or its right edge (2), never left of 0. With a
// width, nX is the left edge of a box that wide, and the text sits left, centred or right in
// it, unclamped. A missing colour is nClrText, and without that the device's current text colour;
// a colour given is put back afterwards. Opaque text (lTransparent off, nClrPane set)
// fills its cell. Answers .T., or .F. between pages.
//
// TextRect(aRect, cText, nColor, lWordBreak = .T., nFlag = 0, lAdjust = .F.): DrawText into
// {left, top, right, bottom} (kit::LayoutTextBlock), clipped to the rectangle. nFlag holds
// Windows DT_ flags; DT_NOPREFIX is always added, DT_WORDBREAK or DT_SINGLELINE by lWordBreak,
// DT_CENTER or DT_RIGHT by nTextAlignment. By nTextVAlignment: bottom (2) adds DT_BOTTOM; centre
// (1) without word break adds DT_VCENTER; with word break (unless DT_CALCRECT is asked) the
// text is measured first and drawn from the top, the rectangle's bottom moving down, for
// centre, by the difference between its height and the text's, for top by half of it, when
// the text is shorter or lAdjust is on. Without nColor the text keeps the device's current text
// colour (SetTextColor), not nClrText. The pen moves to (right, top + height). Answers the
// drawn height in canvas units, or .F. between pages.
//
// DrawRichEdit(aRect, cText, nColor): rich text (RTF: bold, italic, underline, sizes, colours of
// its colour table, paragraphs, line breaks, tabs, Unicode and code page 1252 characters) in
// {left, top, right, bottom}, word-wrapped and clipped to it; a text that does not start with
// "{\rtf" prints as plain text, and a malformed one from its fault on. Runs without a colour of
// their own take nColor, without it the device's current text colour, as TextRect. Answers .T.,
// or .F. between pages.
class TCanvas : public kit::XCanvas {
 public:
  explicit TCanvas(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  xbase::Value TextOut(std::span<const xbase::Value> args);
  xbase::Value TextRect(std::span<const xbase::Value> args);
  xbase::Value DrawRichEdit(std::span<const xbase::Value> args);
  using kit::XCanvas::DrawRichEdit;
};
