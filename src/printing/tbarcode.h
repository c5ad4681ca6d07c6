#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/kit/app/x_component.h"
#include "platform/kit/print/x_canvas.h"
#include "platform/xbase/value.h"

class QPainter;

// A one-dimensional barcode as a window control, and the drawing of the same code on a printer
// canvas. The value is encoded into a module string (printing/barcode_encoder.h) each time the
// value or the type changes; the control's window paints it from its margin corner, on white
// unless transparent, and sizes itself to it. The document printer keeps one hidden and draws
// through Print.
//
// xbase members, in order: nDC (the painter Paint uses when given none: a handle number, 0 for
// none), cCodigo1 (the module string), cText (the value), nMargin, nRight, nBottom (the edges
// Paint uses; nil until New or SetMargin set them: then the window's width and height less the
// margin), lHorizontal, lTransparent, nAncho_Linea (module width), nType (the symbology, numbered
// as in barcode_encoder.h). Methods by their names below; Print by name (nLeft, nTop, nRight,
// nBottom, nAncho, [oCanvas]) draws on oCanvas or, without one, on the global Printer's canvas,
// answering .F. between pages.
class TBarcode : public kit::XControl {
 public:
  explicit TBarcode(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The module strings of cText, one symbology each (see barcode_encoder.h).
  std::string InitCode39(bool lCheck) const;
  // cMode "A", "B", "C" or empty for the automatic choice. A value that is not a text writes
  // "Barcode Code 128 requires a character value." to the debug output and gives ""; another
  // mode writes "Code 128 modes are A,B o C. Character values." and counts as empty.
  std::string InitCode128(const xbase::Value& cMode) const;
  std::string InitEAN13() const;
  std::string InitUPC(int nLen) const;
  std::string InitE13BL(int nLen) const;
  std::string InitCodabar() const;
  std::string InitSub5() const;
  std::string InitIndustrial25(bool lCheck) const;
  std::string InitInterleave25(bool lMode) const;
  std::string InitMatrix25(bool lCheck) const;

  // Makes the control inside `oParent` at its top left corner, with the parent's size; nRight
  // and nBottom become the width and height less the margin.
  void New(kit::XControl& oParent);
  // Releases the control's window; the object itself goes with its parent.
  void Destroy();
  // Stores the value and encodes it in the current type (an empty or blank value: no modules);
  // then ReSize.
  void SetValue(const xbase::Value& cTexto);
  // Moves the control to `nMargin` from its parent's top left corner, ReSize, then nRight and
  // nBottom become the width and height less the margin.
  void SetMargin(int nMargin);
  void SetLinWidth(double nAncho);
  void SetType(int nTipo);
  void SetHorizontal();
  void SetVertical();
  // Draws `cCode` (default cCodigo1) on `nDC` (default the control's nDC; nothing without one):
  // the background first unless transparent, then the modules from the margin corner to nRight
  // or nBottom with the control's module width.
  void Paint(const std::string* cCode = nullptr, QPainter* nDC = nullptr);
  // Draws cCodigo1 on `oDevice` in its units: horizontal, bars from nLeft onwards spanning
  // nTop-nBottom; vertical, from nTop downwards spanning nLeft-nRight. Module width nAncho, at
  // least 1. Black bars only.
  void Print(double nLeft, double nTop, double nRight, double nBottom, double nAncho, QPainter& oDevice) const;
  // The same on a printer canvas, in its units (map mode 1: tenths of a millimetre), as filled
  // black rectangles on the page being recorded. False when the canvas has no page open.
  bool Print(double nLeft, double nTop, double nRight, double nBottom, double nAncho, kit::XCanvas& oCanvas) const;
  // Length of the code: modules x module width (at least 1, as drawn) + 2 x margin + 2; the
  // width of a horizontal control, the height of a vertical one. Repaints.
  void ReSize();
  // The window's paint: the background (unless transparent) and cCodigo1. Answers 0.
  int WMPaint(QPainter& painter);

  void set_dc(QPainter* painter) { dc_ = painter; }
  const std::string& modules() const { return modules_; }
  const xbase::Value& value() const { return value_; }
  int margin() const { return margin_; }
  std::optional<int> right() const { return right_; }
  std::optional<int> bottom() const { return bottom_; }
  bool horizontal() const { return horizontal_; }
  bool transparent() const { return transparent_; }
  void set_transparent(bool transparent);
  double line_width() const { return line_width_; }
  int type() const { return type_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  // The value as the encoders read it: a text, or the text form of another value.
  std::string ValueText() const;
  double DrawnWidth() const;
  void Repaint();

  QPainter* dc_ = nullptr;
  std::string modules_;
  xbase::Value value_ = xbase::Value::Text("");
  int margin_ = 0;
  std::optional<int> right_;
  std::optional<int> bottom_;
  bool horizontal_ = true;
  bool transparent_ = false;
  double line_width_ = 1;
  int type_ = 1;
};
