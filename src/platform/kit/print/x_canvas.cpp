/*
 * Implements XCanvas: the script-facing class description, unit conversion by map mode, and
 * drawing that records items on the attached page. Script calls reach lambdas that unpack their
 * arguments with NumberArg, ColorArg and RectArgument and call the canvas. Every drawing method
 * converts canvas units to layout pixels and adds one item, or several for rich text, to page_.
 * With no page attached, nothing is recorded and the method answers false. The font and pen are
 * shared objects that are only ever replaced by non-null ones.
 */
#include "platform/kit/print/x_canvas.h"

#include <cmath>

#include <QImageReader>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/windows_color.h"
#include "platform/kit/print/draw_text.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/rich_text.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"

namespace kit {
namespace {

using xbase::Value;

// The methods below are registered on XCANVAS, so self is taken to be an XCanvas.
XCanvas& CanvasOf(xbase::Object& self) { return static_cast<XCanvas&>(self); }

// A missing or non-numeric argument gives the fallback, so MoveTo() goes to (0, 0).
double NumberArg(std::span<const Value> args, size_t index, double fallback = 0) {
  return index < args.size() && args[index].is_number() ? args[index].number() : fallback;
}

// A Windows colour number converted to a QColor, or none when the argument is absent or not a
// number.
std::optional<QColor> ColorArg(std::span<const Value> args, size_t index) {
  if (index < args.size() && args[index].is_number()) return ColorFromWindows(args[index].number());
  return std::nullopt;
}

Value RealPair(double first, double second) {
  Value pair = Value::NewArray();
  pair.array().push_back(Value::Number(first));
  pair.array().push_back(Value::Number(second));
  return pair;
}

}  // namespace

// The array form is chosen whenever an array is at index. An array without four leading numbers
// raises rather than falling back to the number form.
QRectF RectArgument(std::span<const Value> args, size_t index, size_t* next) {
  if (index < args.size() && args[index].is_array()) {
    const xbase::Array& rect = args[index].array();
    if (rect.size() >= 4 && rect[0].is_number() && rect[1].is_number() && rect[2].is_number() && rect[3].is_number()) {
      if (next != nullptr) *next = index + 1;
      return QRectF(QPointF(rect[0].number(), rect[1].number()), QPointF(rect[2].number(), rect[3].number()));
    }
  } else if (index + 3 < args.size() && args[index].is_number() && args[index + 1].is_number() &&
             args[index + 2].is_number() && args[index + 3].is_number()) {
    if (next != nullptr) *next = index + 4;
    return QRectF(QPointF(args[index].number(), args[index + 1].number()),
                  QPointF(args[index + 2].number(), args[index + 3].number()));
  }
  xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "RECT", {args.begin(), args.end()});
}

// The format comes from the file's content, not from its extension.
QImage ReadPictureFile(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Palette images and images with alpha are converted to premultiplied ARGB32; others are
  // returned as read.
  if (image.format() == QImage::Format_Indexed8 || image.hasAlphaChannel()) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return image;
}

// Every canvas starts with a font and a pen of its own, at their defaults.
XCanvas::XCanvas(std::shared_ptr<const xbase::ClassInfo> info)
    : Object(std::move(info)), font_(std::make_shared<XFont>()), pen_(std::make_shared<XPen>()) {}

std::shared_ptr<const xbase::ClassInfo> XCanvas::Class() {
  using Getter = std::function<Value(const XCanvas&)>;
  using Setter = std::function<void(XCanvas&, const Value&)>;
  // Built once, on the first call, and shared by every canvas.
  static const auto info =
      xbase::ClassBuilder<XCanvas>("XCANVAS")
          .Property("nMapMode", xbase::MemberType::kNumber,
                    Getter([](const XCanvas& self) { return Value::Integer(self.map_mode()); }),
                    Setter([](XCanvas& self, const Value& value) { self.SetMapMode(int(value.number())); }))
          .Property("nClrPane", xbase::MemberType::kAny,
                    Getter([](const XCanvas& self) {
                      // nil while no pane colour is set.
                      return self.pane_ ? Value::Number(WindowsFromColor(*self.pane_)) : Value();
                    }),
                    Setter([](XCanvas& self, const Value& value) {
                      // Any non-number clears the pane colour.
                      self.pane_ = value.is_number() ? std::optional<QColor>(ColorFromWindows(value.number()))
                                                     : std::nullopt;
                    }))
          .Property("lTransparent", xbase::MemberType::kLogical,
                    Getter([](const XCanvas& self) { return Value::Logical(self.transparent()); }),
                    Setter([](XCanvas& self, const Value& value) { self.transparent_ = value.logical(); }))
          .Property("nTextAlignment", xbase::MemberType::kNumber,
                    Getter([](const XCanvas& self) { return Value::Integer(self.text_alignment()); }),
                    Setter([](XCanvas& self, const Value& value) { self.text_alignment_ = int(value.number()); }))
          .Property("nTextVAlignment", xbase::MemberType::kNumber,
                    Getter([](const XCanvas& self) { return Value::Integer(self.text_valignment()); }),
                    Setter([](XCanvas& self, const Value& value) { self.text_valignment_ = int(value.number()); }))
          .Property("oPen", xbase::MemberType::kAny,
                    Getter([](const XCanvas& self) { return Value::FromObject(self.pen_); }),
                    Setter([](XCanvas& self, const Value& value) {
                      // Anything but an XPen object raises a data type error, so the pen is never
                      // replaced by nothing.
                      auto pen = value.is_object() ? std::dynamic_pointer_cast<XPen>(value.object_ref()) : nullptr;
                      if (!pen) xbase::Raise(xbase::ErrorCode::kDataType, "Data type error", "oPen", {value});
                      self.SetPenObject(std::move(pen));
                    }))
          .Property("oFont", xbase::MemberType::kAny,
                    Getter([](const XCanvas& self) { return Value::FromObject(self.font_); }),
                    Setter([](XCanvas& self, const Value& value) {
                      auto font = value.is_object() ? std::dynamic_pointer_cast<XFont>(value.object_ref()) : nullptr;
                      if (!font) xbase::Raise(xbase::ErrorCode::kDataType, "Data type error", "oFont", {value});
                      self.SetFontObject(std::move(font));
                    }))
          .Property("hDC", xbase::MemberType::kNumber,
                    Getter([](const XCanvas& self) { return Value::Integer(self.has_page() ? 1 : 0); }), nullptr)
          .Method("SetTextColor",
                  [](xbase::Object& self, std::span<const Value> args) {
                    XCanvas& canvas = CanvasOf(self);
                    const QColor before = canvas.text_color();
                    if (!args.empty() && args[0].is_number()) canvas.SetTextColor(ColorFromWindows(args[0].number()));
                    // Answers the colour it replaced, packed as a Windows number with red in the
                    // low byte: pure red answers 255, pure blue 16711680. A missing or non-numeric
                    // argument changes nothing and just answers the current colour.
                    return Value::Integer(int64_t(before.red()) | (int64_t(before.green()) << 8) |
                                          (int64_t(before.blue()) << 16));
                  })
          .Method("PointToPixels",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // Each coordinate is converted on its own.
                    return RealPair(CanvasOf(self).ToPixels(NumberArg(args, 0)), CanvasOf(self).ToPixels(NumberArg(args, 1)));
                  })
          .Method("RectToPixels",
                  [](xbase::Object& self, std::span<const Value> args) {
                    const QRectF units = RectArgument(args, 0);
                    // Right and bottom are answered as left plus width and top plus height, which
                    // are exactly the converted corners.
                    const QRect pixels = CanvasOf(self).RectToPixels(units.left(), units.top(), units.right(), units.bottom());
                    Value rect = Value::NewArray();
                    for (int coordinate : {pixels.left(), pixels.top(), pixels.left() + pixels.width(),
                                           pixels.top() + pixels.height()}) {
                      rect.array().push_back(Value::Integer(coordinate));
                    }
                    return rect;
                  })
          .Method("PixelsToMapMode",
                  [](xbase::Object& self, std::span<const Value> args) {
                    return Value::Number(CanvasOf(self).ToUnits(NumberArg(args, 0)));
                  })
          .Method("TextWidth",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // A missing or non-text argument measures the empty text, giving 0.
                    const QString text = args.empty() || !args[0].is_text() ? QString() : FromCp1252(args[0].text());
                    return Value::Integer(qRound(LayoutAdvance(CanvasOf(self).font(), text)));
                  })
          .Method("TextHeight",
                  [](xbase::Object& self, std::span<const Value>) {
                    // Any argument is ignored: the height is the font's ascent plus descent,
                    // rounded up.
                    const QFontMetricsF metrics = CanvasOf(self).metrics();
                    return Value::Integer(int(std::ceil(metrics.ascent() + metrics.descent())));
                  })
          .Method("TextExtent",
                  [](xbase::Object& self, std::span<const Value> args) {
                    const QString text = args.empty() || !args[0].is_text() ? QString() : FromCp1252(args[0].text());
                    const QFontMetricsF metrics = CanvasOf(self).metrics();
                    return RealPair(qRound(LayoutAdvance(CanvasOf(self).font(), text)),
                                     int(std::ceil(metrics.ascent() + metrics.descent())));
                  })
          .Method("SelectFont",
                  [](xbase::Object& self, std::span<const Value> args) {
                    Value previous = Value::FromObject(CanvasOf(self).font_object());
                    // The font is replaced by setting oFont by name. The previous font object is
                    // answered even when no argument is given.
                    if (!args.empty()) self.Set("oFont", args[0]);
                    return previous;
                  })
          .Method("MoveTo",
                  [](xbase::Object& self, std::span<const Value> args) {
                    CanvasOf(self).MoveTo(NumberArg(args, 0), NumberArg(args, 1));
                    return Value::Logical(true);
                  })
          .Method("LineTo",
                  [](xbase::Object& self, std::span<const Value> args) {
                    return Value::Logical(CanvasOf(self).LineTo(NumberArg(args, 0), NumberArg(args, 1)));
                  })
          .Method("Rectangle",
                  [](xbase::Object& self, std::span<const Value> args) {
                    size_t next = 0;
                    const QRectF units = RectArgument(args, 0, &next);
                    // The fill colour is the argument just after the rectangle, in either form.
                    return Value::Logical(CanvasOf(self).Rectangle(units, ColorArg(args, next)));
                  })
          .Method("FillRect",
                  [](xbase::Object& self, std::span<const Value> args) {
                    size_t next = 0;
                    const QRectF units = RectArgument(args, 0, &next);
                    // Black when no colour follows the rectangle.
                    return Value::Logical(CanvasOf(self).FillRect(units, ColorArg(args, next).value_or(Qt::black)));
                  })
          .Method("RoundRect",
                  [](xbase::Object& self, std::span<const Value> args) {
                    size_t next = 0;
                    const QRectF units = RectArgument(args, 0, &next);
                    return Value::Logical(CanvasOf(self).RoundRect(units, NumberArg(args, next), NumberArg(args, next + 1),
                                                               ColorArg(args, next + 2)));
                  })
          .Method("DrawPicture",
                  [](xbase::Object& self, std::span<const Value> args) {
                    size_t next = 0;
                    const QRectF units = RectArgument(args, 0, &next);
                    // Answers false and draws nothing when no file name follows the rectangle, or,
                    // after a debug line, when the file cannot be read.
                    if (next >= args.size() || !args[next].is_text()) return Value::Logical(false);
                    const QImage image = ReadPictureFile(NativeFileName(args[next].text()));
                    if (image.isNull()) {
                      os::DebugOutput("DrawPicture: no se pudo leer la imagen " + args[next].text());
                      return Value::Logical(false);
                    }
                    return Value::Logical(CanvasOf(self).DrawPicture(units, image));
                  })
          .Build();
  return info;
}

// Example: SetMapMode(2) keeps the mode the canvas had and writes a debug line naming both.
void XCanvas::SetMapMode(int mode) {
  if (mode == 0 || mode == 1) {
    map_mode_ = mode;
    return;
  }
  os::DebugOutput("XCanvas: modo de mapeo " + std::to_string(mode) + " no disponible; se conserva " +
                  std::to_string(map_mode_));
}

int XCanvas::ToPixels(double units) const {
  // In mode 1, 254 units (one inch in tenths of a millimetre) become kLayoutDpi pixels; mode 0
  // only rounds.
  if (map_mode_ == 1) return int(std::lround(units * kLayoutDpi / 254.0));
  return int(std::lround(units));
}

double XCanvas::ToUnits(double pixels) const {
  // The inverse of ToPixels, rounded to whole units.
  if (map_mode_ == 1) return double(std::lround(pixels * 254.0 / kLayoutDpi));
  return double(std::lround(pixels));
}

// Corners are converted and rounded one by one, and the size is taken from them, so the width can
// differ from a converted width: in mode 0, 10.4 to 20.6 gives 10 to 21, width 11.
QRect XCanvas::RectToPixels(double left, double top, double right, double bottom) const {
  const int l = ToPixels(left);
  const int t = ToPixels(top);
  return QRect(l, t, ToPixels(right) - l, ToPixels(bottom) - t);
}

QRectF XCanvas::UnitsToPixels(const QRectF& units) const {
  return QRectF(RectToPixels(units.left(), units.top(), units.right(), units.bottom()));
}

// Both come from the XFont, which caches them until its Set is called.
QFont XCanvas::font() const { return font_->ToQFont(); }

QFontMetricsF XCanvas::metrics() const { return font_->LayoutMetrics(); }

void XCanvas::SetFontObject(std::shared_ptr<XFont> font) {
  // A null font is ignored and the current one kept.
  if (font) font_ = std::move(font);
}

void XCanvas::SetPenObject(std::shared_ptr<XPen> pen) {
  if (pen) pen_ = std::move(pen);
}

void XCanvas::MoveTo(double x, double y) { pen_position_ = QPointF(x, y); }

bool XCanvas::LineTo(double x, double y) {
  // The pen position moves even between pages, so the next LineTo starts from here whether or not
  // this one drew.
  const QPointF from = pen_position_;
  pen_position_ = QPointF(x, y);
  if (!page_) return false;
  // The endpoints are stored in layout pixels, with the current pen.
  page_->Add(XRecordedPage::Line{QLineF(ToPixels(from.x()), ToPixels(from.y()), ToPixels(x), ToPixels(y)),
                                 pen_->ToQPen()});
  return true;
}

bool XCanvas::Rectangle(const QRectF& units, std::optional<QColor> fill) {
  // A round rectangle with no corners, outlined with the pen.
  return RoundRect(units, 0, 0, fill);
}

bool XCanvas::FillRect(const QRectF& units, const QColor& color) {
  if (!page_) return false;
  // With no pen, only the brush colour shows.
  page_->Add(XRecordedPage::Box{UnitsToPixels(units), QPen(Qt::NoPen), QBrush(color), 0, 0});
  return true;
}

// Corner sizes are halved after conversion: 20 units in mode 0 give radii of 10.
bool XCanvas::RoundRect(const QRectF& units, double corner_width, double corner_height, std::optional<QColor> fill) {
  if (!page_) return false;
  // GDI's corner sizes are the ellipse's width and height; Qt takes its radii.
  page_->Add(XRecordedPage::Box{UnitsToPixels(units), pen_->ToQPen(), fill ? QBrush(*fill) : QBrush(Qt::NoBrush),
                                ToPixels(corner_width) / 2.0, ToPixels(corner_height) / 2.0});
  return true;
}

bool XCanvas::DrawPicture(const QRectF& units, const QImage& image) {
  // A null image draws nothing.
  if (!page_ || image.isNull()) return false;
  page_->Add(XRecordedPage::Picture{UnitsToPixels(units), image});
  return true;
}

bool XCanvas::DrawRichEdit(const QRectF& units, std::string_view rtf, const QColor& color) {
  if (!page_) return false;
  // Laid out in the canvas font within the box converted to pixels; each resulting run is moved
  // onto the page.
  for (XRecordedPage::Text& run : LayOutRichText(rtf, font(), UnitsToPixels(units), color)) page_->Add(std::move(run));
  return true;
}

}  // namespace kit
