#pragma once

#include <string_view>
#include <vector>

#include <QRectF>

class QPainter;

namespace printing {

// Where and how a module string is drawn, in the painter's logical units (a printer canvas's
// units, or pixels on screen).
struct BarcodeArea {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double module_width = 1;  // below 1 counts as 1
  bool horizontal = true;
};

// The bars of `modules` in logical units, one rectangle per run of '1': horizontal, the modules
// run in x from area.left, each bar from area.top to area.bottom; vertical, they run in y from
// area.top, each bar from area.left to area.right. A module width below 1 counts as 1.
std::vector<QRectF> BarRects(std::string_view modules, const BarcodeArea& area);

// Paints every '1' of `modules` as a black rectangle one module wide. Horizontal: the modules
// run in x from area.left, each bar from area.top to area.bottom; vertical: they run in y from
// area.top, each bar from area.left to area.right. Nothing is drawn outside the bars, and the
// painter's state is left as it was.
//
// Under a transform that only scales and moves, antialiasing is off and each bar edge is
// rounded to device pixels from its exact running position, so that modules of a fraction of a
// pixel more than a whole number keep their widths without drift along the code.
void PaintModules(QPainter& painter, std::string_view modules, const BarcodeArea& area);

}  // namespace printing
