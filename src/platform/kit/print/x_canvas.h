#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPoint>
#include <QRect>
#include <QString>

#include "platform/kit/print/x_font.h"
#include "platform/kit/print/x_pen.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/xbase/object.h"

namespace kit {

// The drawing surface of a printer: what is drawn while a page is open is recorded on that page
// (XRecordedPage); between pages the canvas has no device context and draws nothing.
//
// Units: map mode 0 counts layout pixels (kLayoutDpi); map mode 1 counts tenths of a millimetre,
// y downwards, converted by x 600 / 254 and rounded. Other map modes are refused. (0, 0) is the
// corner of the printable area. Text measures (TextWidth, TextHeight, TextExtent) are pixels.
//
// xbase members: nMapMode (number, default 0), nClrPane (nil or a Windows colour: the
// background of opaque text), lTransparent (logical, default .T.: text has no background),
// nTextAlignment (0 left, 6 centre, 2 right), nTextVAlignment (0 top, 1 centre, 2 bottom;
// default 1), oPen (XPen), oFont (XFont), hDC (read-only: non-zero while a page is open).
// Methods: PointToPixels(nX, nY) -> {x, y}; RectToPixels(aRect) -> {l, t, r, b};
// PixelsToMapMode(n); TextWidth(cText); TextHeight([cText]); TextExtent(cText) -> {w, h};
// SelectFont(oFont) -> the previous font; MoveTo(nX, nY); LineTo(nX, nY) (with oPen);
// Rectangle(aRect | l, t, r, b [, nFillColor]); FillRect(aRect | l, t, r, b, nColor);
// RoundRect(l, t, r, b, nCornerWidth, nCornerHeight [, nFillColor]);
// DrawPicture(aRect | l, t, r, b, cFile) -> whether the picture was read.
class XCanvas : public xbase::Object {
 public:
  explicit XCanvas(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The page being recorded; nullptr between pages.
  void Attach(std::shared_ptr<XRecordedPage> page) { page_ = std::move(page); }
  void Detach() { page_.reset(); }
  XRecordedPage* page() const { return page_.get(); }
  bool has_page() const { return page_ != nullptr; }

  int map_mode() const { return map_mode_; }
  // 0 and 1 are kept; any other mode is refused with a debug line, and the mode stays.
  void SetMapMode(int mode);
  // Canvas units to layout pixels and back, rounded.
  int ToPixels(double units) const;
  double ToUnits(double pixels) const;
  QRect RectToPixels(double left, double top, double right, double bottom) const;

  // The font in use and its measures at kLayoutDpi.
  QFont font() const;
  QFontMetricsF metrics() const;
  std::shared_ptr<XFont> font_object() const { return font_; }
  void SetFontObject(std::shared_ptr<XFont> font);
  std::shared_ptr<XPen> pen_object() const { return pen_; }
  void SetPenObject(std::shared_ptr<XPen> pen);

  std::optional<QColor> pane_color() const { return pane_; }
  bool transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }
  int text_alignment() const { return text_alignment_; }
  int text_valignment() const { return text_valignment_; }
  void SetTextAlignment(int alignment) { text_alignment_ = alignment; }
  // The device's current text colour (black until set): what text drawn without a colour of its
  // own takes. SetTextColor (nColor) answers the colour it replaced, as a Windows colour number.
  QColor text_color() const { return text_color_; }
  void SetTextColor(const QColor& color) { text_color_ = color; }

  // The pen position, in canvas units.
  void MoveTo(double x, double y);
  QPointF pen_position() const { return pen_position_; }

  // Drawing in canvas units; each answers false, drawing nothing, between pages.
  bool LineTo(double x, double y);
  // An outline with the pen, filled when `fill` is given.
  bool Rectangle(const QRectF& units, std::optional<QColor> fill = std::nullopt);
  // A filled rectangle without outline: what barcodes and shaded bands are made of.
  bool FillRect(const QRectF& units, const QColor& color);
  bool RoundRect(const QRectF& units, double corner_width, double corner_height,
                 std::optional<QColor> fill = std::nullopt);
  bool DrawPicture(const QRectF& units, const QImage& image);
  // Rich text (the RTF subset of ParseRichText, or plain text) in the box, word-wrapped and
  // clipped to it, in the canvas font changed run by run; runs without a colour of their own in
  // `color` (LayOutRichText).
  bool DrawRichEdit(const QRectF& units, std::string_view rtf, const QColor& color);

 private:
  QRectF UnitsToPixels(const QRectF& units) const;

  std::shared_ptr<XRecordedPage> page_;
  std::shared_ptr<XFont> font_;
  std::shared_ptr<XPen> pen_;
  int map_mode_ = 0;
  std::optional<QColor> pane_;
  bool transparent_ = true;
  int text_alignment_ = 0;
  int text_valignment_ = 1;
  QColor text_color_ = Qt::black;
  QPointF pen_position_;
};

// A rectangle from method arguments: an array {left, top, right, bottom} at `index`, or four
// numbers from `index` on. `next` becomes the index after it. Raises an argument error otherwise.
QRectF RectArgument(std::span<const xbase::Value> args, size_t index, size_t* next = nullptr);

// Reads a picture file (BMP, GIF with its transparency, JPEG, PNG); a null image when it cannot.
QImage ReadPictureFile(const QString& path);

}  // namespace kit
