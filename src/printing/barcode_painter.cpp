/*
 * Draws a module string on a QPainter as filled rectangles. BarRects turns each run of dark
 * modules into one logical rectangle along the chosen axis, and PaintModules fills those
 * rectangles black. When the painter's transform only scales and translates, PaintModules first
 * maps each bar to whole device pixels; otherwise it draws in logical units. The painter's state
 * is saved before drawing and restored after.
 */
#include "printing/barcode_painter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTransform>

namespace printing {
namespace {

// The rectangle from (x0, y0) to (x1, y1) in logical units, on device pixels.
QRect DeviceRect(const QTransform& to_device, double x0, double y0, double x1, double y1) {
  const QPointF a = to_device.map(QPointF(x0, y0));
  const QPointF b = to_device.map(QPointF(x1, y1));
  // Each edge is rounded on its own from its exact position, so a bar may gain or lose a pixel but
  // the error never accumulates; e.g. edges at 3.0 and 4.5 device pixels cover columns 3 and 4.
  const int left = static_cast<int>(std::lround(std::min(a.x(), b.x())));
  const int right = static_cast<int>(std::lround(std::max(a.x(), b.x())));
  const int top = static_cast<int>(std::lround(std::min(a.y(), b.y())));
  const int bottom = static_cast<int>(std::lround(std::max(a.y(), b.y())));
  // QRect's two-corner constructor is inclusive, hence the -1; a bar that rounds to zero width
  // comes out invalid and the caller skips it.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

std::vector<QRectF> BarRects(std::string_view modules, const BarcodeArea& area) {
  const double width = std::max(area.module_width, 1.0);
  std::vector<QRectF> bars;
  size_t start = 0;
  while (start < modules.size()) {
    if (modules[start] != '1') {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < modules.size() && modules[end] == '1') ++end;
    // Each run of dark modules is one bar, from its exact start to its exact end.
    const double from = static_cast<double>(start) * width;
    const double to = static_cast<double>(end) * width;
    if (area.horizontal) {
      bars.emplace_back(QPointF(area.left + from, area.top), QPointF(area.left + to, area.bottom));
    } else {
      bars.emplace_back(QPointF(area.left, area.top + from), QPointF(area.right, area.top + to));
    }
    start = end;
  }
  return bars;
}

void PaintModules(QPainter& painter, std::string_view modules, const BarcodeArea& area) {
  const std::vector<QRectF> bars = BarRects(modules, area);
  if (bars.empty()) return;
  const QTransform to_device = painter.combinedTransform();
  // TxNone, TxTranslate and TxScale rank below rotation and shear, so this admits only the
  // transforms that keep rectangles axis-aligned.
  const bool axis_aligned = to_device.type() <= QTransform::TxScale;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  // Done after save, so restore brings the transform back; from here on, bars are placed in device
  // pixels through to_device.
  if (axis_aligned) painter.resetTransform();
  const QBrush black(Qt::black);
  for (const QRectF& bar : bars) {
    if (axis_aligned) {
      const QRect pixels = DeviceRect(to_device, bar.left(), bar.top(), bar.right(), bar.bottom());
      if (pixels.isValid()) painter.fillRect(pixels, black);
    } else {
      painter.fillRect(bar, black);
    }
  }
  painter.restore();
}

}  // namespace printing
