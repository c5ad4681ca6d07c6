/*
 * Wraps a one-dimensional barcode as a scriptable window control and draws it on screen, on a
 * painter or on a printer canvas. Script calls come in through the member table built in Class().
 * Argument helpers there turn loose script values into bounded numbers and flags. Whenever the
 * value or the type changes, SetValue encodes the value into the module string modules_. ReSize
 * then fits the window's length to that string, and the window's paint event draws it through
 * WMPaint and Paint. Print draws the same modules_ on a page without the window.
 */
#include "printing/tbarcode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QPainter>
#include <QWidget>

#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_printer.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "printing/barcode_encoder.h"
#include "printing/barcode_painter.h"

namespace {

using Args = std::span<const xbase::Value>;
using xbase::Value;

// Sizes on screen are held well inside what a window can take, whatever a script passes.
constexpr double kLargestSize = 100000;

// The control's Qt window. It holds only a weak reference, so the window never keeps the control
// alive, and a paint that arrives after the control is gone draws nothing.
class BarcodeWidget final : public QWidget {
 public:
  BarcodeWidget(std::weak_ptr<xbase::Object> control, QWidget* parent) : QWidget(parent), control_(std::move(control)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // The cast relies on MakeWidget, which builds this widget only from a TBarcode's own
    // weak_from_this.
    auto self = std::static_pointer_cast<TBarcode>(control_.lock());
    if (!self) return;
    QPainter painter(this);
    self->WMPaint(painter);
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

// A missing argument reads as nil. The nil is static because the function returns a reference that
// must outlive the call.
const Value& BarcodeArg(Args args, size_t index) {
  static const Value nil{};
  return index < args.size() ? args[index] : nil;
}

// Nil gives the fallback, and so does a non-finite result such as NaN or infinity. Any other
// number is clamped to ±kLargestSize, so 1e9 becomes 100000 and −3e6 becomes −100000.
double NumberArg(Args args, size_t index, double fallback, std::string_view name) {
  const Value& value = BarcodeArg(args, index);
  if (value.is_nil()) return fallback;
  const double number = xbase::ConvertForMember(value, xbase::MemberType::kNumber, name).number();
  return std::isfinite(number) ? std::clamp(number, -kLargestSize, kLargestSize) : fallback;
}

// Truncates toward zero, so 2.9 gives 2 and −2.7 gives −2. The clamp in NumberArg keeps the result
// inside int range.
int IntArg(Args args, size_t index, int fallback, std::string_view name) {
  return static_cast<int>(std::trunc(NumberArg(args, index, fallback, name)));
}

bool LogicalArg(Args args, size_t index, bool fallback, std::string_view name) {
  const Value& value = BarcodeArg(args, index);
  if (value.is_nil()) return fallback;
  return xbase::ConvertForMember(value, xbase::MemberType::kLogical, name).logical();
}

// An unset edge reads as nil in script rather than as 0.
Value OptionalNumber(std::optional<int> number) { return number ? Value::Integer(*number) : Value(); }

}  // namespace

TBarcode::TBarcode(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TBarcode::Class() {
  using Self = TBarcode;
  using Getter = std::function<Value(const Self&)>;
  using Setter = std::function<void(Self&, const Value&)>;
  // Adapters from member functions to script methods. text passes no arguments, text_of_flag reads
  // argument 1 as a logical defaulting to false, and text_of_length reads it as an integer
  // defaulting to 0.
  auto text = [](std::string (Self::*init)() const) {
    return [init](xbase::Object& self, Args) { return Value::Text((static_cast<Self&>(self).*init)()); };
  };
  auto text_of_flag = [](std::string (Self::*init)(bool) const, const char* name) {
    return [init, name](xbase::Object& self, Args args) {
      return Value::Text((static_cast<Self&>(self).*init)(LogicalArg(args, 0, false, name)));
    };
  };
  auto text_of_length = [](std::string (Self::*init)(int) const) {
    return [init](xbase::Object& self, Args args) {
      return Value::Text((static_cast<Self&>(self).*init)(IntArg(args, 0, 0, "nLen")));
    };
  };
  // Built once on first call and shared by every TBarcode.
  static const auto info =
      xbase::ClassBuilder<Self>("TBARCODE", XControl::Class())
          .Property("nDC", xbase::MemberType::kNumber,
                    Getter([](const Self& self) { return Value::Integer(reinterpret_cast<std::intptr_t>(self.dc_)); }),
                    nullptr)
          .Property("cCodigo1", xbase::MemberType::kText, Getter([](const Self& self) { return Value::Text(self.modules_); }),
                    Setter([](Self& self, const Value& value) {
                      // Assigning cCodigo1 replaces the drawn modules directly, without encoding
                      // cText and without ReSize. The window keeps its size and only repaints.
                      self.modules_ = value.text();
                      self.Repaint();
                    }))
          .Property("cText", xbase::MemberType::kAny, Getter([](const Self& self) { return self.value_; }),
                    Setter([](Self& self, const Value& value) { self.value_ = value; }))
          .Property("nMargin", xbase::MemberType::kNumber, Getter([](const Self& self) { return Value::Integer(self.margin_); }),
                    Setter([](Self& self, const Value& value) { self.margin_ = IntArg(Args(&value, 1), 0, 0, "nMargin"); }))
          .Property("nRight", xbase::MemberType::kNumber, Getter([](const Self& self) { return OptionalNumber(self.right_); }),
                    Setter([](Self& self, const Value& value) { self.right_ = IntArg(Args(&value, 1), 0, 0, "nRight"); }))
          .Property("nBottom", xbase::MemberType::kNumber,
                    Getter([](const Self& self) { return OptionalNumber(self.bottom_); }),
                    Setter([](Self& self, const Value& value) { self.bottom_ = IntArg(Args(&value, 1), 0, 0, "nBottom"); }))
          .Property("lHorizontal", xbase::MemberType::kLogical,
                    Getter([](const Self& self) { return Value::Logical(self.horizontal_); }),
                    Setter([](Self& self, const Value& value) { self.horizontal_ = value.logical(); }))
          .Property("lTransparent", xbase::MemberType::kLogical,
                    Getter([](const Self& self) { return Value::Logical(self.transparent_); }),
                    Setter([](Self& self, const Value& value) { self.set_transparent(value.logical()); }))
          .Property("nAncho_Linea", xbase::MemberType::kNumber,
                    Getter([](const Self& self) { return Value::Number(self.line_width_, 2); }),
                    Setter([](Self& self, const Value& value) {
                      // A nil width falls back to 1. Non-finite widths also become 1, and others
                      // are clamped to ±kLargestSize.
                      self.line_width_ = NumberArg(Args(&value, 1), 0, 1, "nAncho_Linea");
                    }))
          .Property("nType", xbase::MemberType::kNumber, Getter([](const Self& self) { return Value::Integer(self.type_); }),
                    Setter([](Self& self, const Value& value) { self.type_ = IntArg(Args(&value, 1), 0, 1, "nType"); }))
          .Method("InitCode39", text_of_flag(&Self::InitCode39, "lCheck"))
          .Method("InitCode128",
                  [](xbase::Object& self, Args args) { return Value::Text(static_cast<Self&>(self).InitCode128(BarcodeArg(args, 0))); })
          .Method("InitEAN13", text(&Self::InitEAN13))
          .Method("InitUPC", text_of_length(&Self::InitUPC))
          .Method("InitE13BL", text_of_length(&Self::InitE13BL))
          .Method("InitCodabar", text(&Self::InitCodabar))
          .Method("InitSub5", text(&Self::InitSub5))
          .Method("InitIndustrial25", text_of_flag(&Self::InitIndustrial25, "lCheck"))
          .Method("InitInterleave25", text_of_flag(&Self::InitInterleave25, "lMode"))
          .Method("InitMatrix25", text_of_flag(&Self::InitMatrix25, "lCheck"))
          .Method("New",
                  [](xbase::Object& self, Args args) {
                    // The parent must be an object that is an XControl. Anything else raises an
                    // argument error before any window is made.
                    const Value& parent = BarcodeArg(args, 0);
                    auto* control = parent.is_object() ? dynamic_cast<kit::XControl*>(&parent.object()) : nullptr;
                    if (control == nullptr) xbase::Raise(xbase::ErrorCode::kArgument, "TBarcode:New needs a parent control", "New");
                    static_cast<Self&>(self).New(*control);
                    // Returns the object itself so script can chain calls after New.
                    return static_cast<Self&>(self).SelfValue();
                  })
          .Method("Destroy", [](xbase::Object& self, Args) {
            static_cast<Self&>(self).Destroy();
            return Value();
          })
          .Method("SetValue", [](xbase::Object& self, Args args) {
            static_cast<Self&>(self).SetValue(BarcodeArg(args, 0));
            return Value();
          })
          .Method("SetMargin", [](xbase::Object& self, Args args) {
            static_cast<Self&>(self).SetMargin(IntArg(args, 0, 0, "nMargin"));
            return Value();
          })
          .Method("SetLinWidth", [](xbase::Object& self, Args args) {
            static_cast<Self&>(self).SetLinWidth(NumberArg(args, 0, 1, "nAncho"));
            return Value();
          })
          .Method("SetType", [](xbase::Object& self, Args args) {
            static_cast<Self&>(self).SetType(IntArg(args, 0, 1, "nTipo"));
            return Value();
          })
          .Method("SetHorizontal", [](xbase::Object& self, Args) {
            static_cast<Self&>(self).SetHorizontal();
            return Value();
          })
          .Method("SetVertical", [](xbase::Object& self, Args) {
            static_cast<Self&>(self).SetVertical();
            return Value();
          })
          .Method("Paint", [](xbase::Object& self, Args args) {
            const Value& code = BarcodeArg(args, 0);
            // A nil argument passes nullptr, so Paint draws cCodigo1. Otherwise the argument's
            // text form is drawn as a module string; text is declared here so it outlives the
            // call.
            const std::string text = code.is_nil() ? std::string() : xbase::TextForm(code);
            static_cast<Self&>(self).Paint(code.is_nil() ? nullptr : &text);
            return Value();
          })
          .Method("Print", [](xbase::Object& self, Args args) {
            auto& barcode = static_cast<Self&>(self);
            // A canvas given after the module width is the page to print on.
            if (args.size() > 5 && args[5].is_object()) {
              // An object in the sixth place that is not an XCanvas falls through to the global
              // printer below.
              if (auto* canvas = dynamic_cast<kit::XCanvas*>(&args[5].object())) {
                return Value::Logical(barcode.Print(NumberArg(args, 0, 0, "nLeft"), NumberArg(args, 1, 0, "nTop"),
                                                    NumberArg(args, 2, 0, "nRight"), NumberArg(args, 3, 0, "nBottom"),
                                                    NumberArg(args, 4, 1, "nAncho"), *canvas));
              }
            }
            // Without one, the page the global Printer is drawing.
            const std::shared_ptr<kit::XPrinter> printer = kit::Printer();
            // With no printer, no canvas or no open page, the call answers .F. after a debug
            // message and draws nothing.
            const std::shared_ptr<kit::XCanvas> canvas = printer ? printer->canvas() : nullptr;
            if (!canvas || !canvas->has_page()) {
              os::DebugOutput("Barcode: no page to print on");
              return Value::Logical(false);
            }
            return Value::Logical(barcode.Print(NumberArg(args, 0, 0, "nLeft"), NumberArg(args, 1, 0, "nTop"),
                                                NumberArg(args, 2, 0, "nRight"), NumberArg(args, 3, 0, "nBottom"),
                                                NumberArg(args, 4, 1, "nAncho"), *canvas));
          })
          .Method("ReSize", [](xbase::Object& self, Args) {
            static_cast<Self&>(self).ReSize();
            return Value();
          })
          .Method("WMPaint", [](xbase::Object& self, Args) {
            auto& barcode = static_cast<Self&>(self);
            // Without nDC nothing is painted, and 0 is returned either way.
            return Value::Integer(barcode.dc_ != nullptr ? barcode.WMPaint(*barcode.dc_) : 0);
          })
          .Build();
  return info;
}

QWidget* TBarcode::MakeWidget(QWidget* parent) {
  auto* window = new BarcodeWidget(weak_from_this(), parent);
  // When opaque, Qt skips erasing the background before the paint event, because Paint fills the
  // whole area white itself.
  window->setAttribute(Qt::WA_OpaquePaintEvent, !transparent_);
  return window;
}

// Text values pass as they are. Any other value is turned into its text form, and a value that
// cannot be converted gives "", which the encoders then receive.
std::string TBarcode::ValueText() const {
  if (value_.is_text()) return value_.text();
  try {
    return xbase::TextForm(value_);
  } catch (const xbase::Error&) {
    return {};
  }
}

std::string TBarcode::InitCode39(bool lCheck) const { return printing::Code39Modules(ValueText(), lCheck); }

std::string TBarcode::InitCode128(const xbase::Value& cMode) const {
  if (!value_.is_text()) {
    os::DebugOutput("Barcode Code 128 requires a character value.");
    return {};
  }
  // The set stays 0 unless cMode is a single letter A, B or C in either case, so "b" selects 'B'.
  // 0 is also what an empty or invalid mode passes on to the encoder.
  char set = 0;
  if (cMode.is_text() && cMode.text().size() == 1) {
    const char mode = static_cast<char>(std::toupper(static_cast<unsigned char>(cMode.text()[0])));
    if (mode == 'A' || mode == 'B' || mode == 'C') set = mode;
  }
  const bool empty_mode = cMode.is_nil() || (cMode.is_text() && cMode.text().empty());
  if (set == 0 && !empty_mode) os::DebugOutput("Code 128 modes are A,B o C. Character values.");
  return printing::Code128Modules(value_.text(), set);
}

std::string TBarcode::InitEAN13() const { return printing::Ean13Modules(ValueText()); }

std::string TBarcode::InitUPC(int nLen) const { return printing::UpcModules(ValueText(), nLen); }

std::string TBarcode::InitE13BL(int nLen) const { return printing::EanGuardModules(nLen); }

std::string TBarcode::InitCodabar() const { return printing::CodabarModules(ValueText()); }

std::string TBarcode::InitSub5() const { return printing::AddOn5Modules(ValueText()); }

std::string TBarcode::InitIndustrial25(bool lCheck) const { return printing::Industrial25Modules(ValueText(), lCheck); }

std::string TBarcode::InitInterleave25(bool lMode) const { return printing::Interleaved25Modules(ValueText(), lMode); }

std::string TBarcode::InitMatrix25(bool lCheck) const { return printing::Matrix25Modules(ValueText(), lCheck); }

// The window takes the parent's full container size, or 0×0 without one. With a 300×120 parent and
// margin 10, nRight is 290 and nBottom is 110.
void TBarcode::New(kit::XControl& oParent) {
  Create(oParent);
  const QWidget* parent_window = oParent.container_widget();
  const int width = parent_window != nullptr ? parent_window->width() : 0;
  const int height = parent_window != nullptr ? parent_window->height() : 0;
  SetBounds(0, 0, width, height);
  right_ = width - margin_;
  bottom_ = height - margin_;
}

void TBarcode::Destroy() {
  if (widget() == nullptr) return;
  widget()->hide();
  // deleteLater defers deletion to Qt's event loop, so a paint event already in progress is not
  // cut off.
  widget()->deleteLater();
}

void TBarcode::SetValue(const xbase::Value& cTexto) {
  value_ = cTexto;
  const std::string text = ValueText();
  // An empty value or one made only of spaces gives npos and clears the modules. Only the space
  // character counts as blank here.
  if (text.find_first_not_of(' ') == std::string::npos) {
    modules_.clear();
  } else if (type_ >= printing::kCode128Auto && type_ <= printing::kCode128C) {
    static constexpr const char* kModes[] = {"", "A", "B", "C"};
    modules_ = InitCode128(Value::Text(kModes[type_ - printing::kCode128Auto]));
  } else {
    modules_ = printing::BarcodeModules(type_, text);
  }
  ReSize();
}

void TBarcode::SetMargin(int nMargin) {
  margin_ = nMargin;
  // ReSize runs before the edges are read, so nRight and nBottom follow the new length of the
  // window.
  if (widget() != nullptr) widget()->move(nMargin, nMargin);
  ReSize();
  if (widget() != nullptr) {
    right_ = widget()->width() - nMargin;
    bottom_ = widget()->height() - nMargin;
  }
}

void TBarcode::SetLinWidth(double nAncho) {
  line_width_ = nAncho;
  ReSize();
}

void TBarcode::SetType(int nTipo) {
  type_ = nTipo;
  // Re-encodes the stored value under the new type, which also resizes.
  SetValue(value_);
}

void TBarcode::SetHorizontal() {
  horizontal_ = true;
  ReSize();
}

void TBarcode::SetVertical() {
  horizontal_ = false;
  ReSize();
}

void TBarcode::set_transparent(bool transparent) {
  transparent_ = transparent;
  // Keeps an existing window's attribute in step; MakeWidget applies the same rule to windows made
  // later.
  if (widget() != nullptr) widget()->setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
  Repaint();
}

// The on-screen module width is at least 1 pixel, so widths of 0.4 or −2 still give visible bars
// when sizing.
double TBarcode::DrawnWidth() const { return std::clamp(line_width_, 1.0, kLargestSize); }

void TBarcode::Paint(const std::string* cCode, QPainter* nDC) {
  QPainter* painter = nDC != nullptr ? nDC : dc_;
  if (painter == nullptr) return;
  // Without a window, the area to fill comes from the edges plus the margin, so nRight 200 with
  // margin 10 gives a width of 210.
  const int width = widget() != nullptr ? widget()->width() : right_.value_or(0) + margin_;
  const int height = widget() != nullptr ? widget()->height() : bottom_.value_or(0) + margin_;
  // The control's pane is white, so that the black bars show on any parent.
  if (!transparent_) painter->fillRect(QRect(0, 0, width, height), Qt::white);
  const std::string& code = cCode != nullptr ? *cCode : modules_;
  printing::PaintModules(*painter, code,
                         {static_cast<double>(margin_), static_cast<double>(margin_),
                          static_cast<double>(right_.value_or(width - margin_)),
                          static_cast<double>(bottom_.value_or(height - margin_)), line_width_, horizontal_});
}

// Draws the stored modules_ only, at the caller's coordinates. It ignores the margin and the
// transparency flag.
void TBarcode::Print(double nLeft, double nTop, double nRight, double nBottom, double nAncho, QPainter& oDevice) const {
  printing::PaintModules(oDevice, modules_, {nLeft, nTop, nRight, nBottom, nAncho, horizontal_});
}

bool TBarcode::Print(double nLeft, double nTop, double nRight, double nBottom, double nAncho,
                     kit::XCanvas& oCanvas) const {
  if (!oCanvas.has_page()) return false;
  bool drawn = true;
  for (const QRectF& bar : printing::BarRects(modules_, {nLeft, nTop, nRight, nBottom, nAncho, horizontal_})) {
    // FillRect is placed first so that every bar is still attempted after one fails. The result is
    // false if any bar failed.
    drawn = oCanvas.FillRect(bar, Qt::black) && drawn;
  }
  return drawn;
}

void TBarcode::ReSize() {
  if (widget() == nullptr) return;
  // Length is the number of modules times the drawn width, plus twice the margin, plus 2. With 95
  // modules, width 2 and margin 10 that is 190 + 20 + 2 = 212. It is capped at Qt's largest widget
  // size.
  const double length = std::min(static_cast<double>(modules_.size()) * DrawnWidth() + 2.0 * margin_ + 2.0,
                                 static_cast<double>(QWIDGETSIZE_MAX));
  const int size = std::max(0, static_cast<int>(std::ceil(length)));
  // Only the length along the bars' direction changes; the other dimension keeps its current size.
  if (horizontal_) {
    widget()->resize(size, widget()->height());
  } else {
    widget()->resize(widget()->width(), size);
  }
  Repaint();
}

int TBarcode::WMPaint(QPainter& painter) {
  Paint(nullptr, &painter);
  return 0;
}

void TBarcode::Repaint() {
  // Schedules a repaint through Qt; does nothing without a window.
  if (widget() != nullptr) widget()->update();
}
