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
  const int left = static_cast<int>(std::lround(std::min(a.x(), b.x())));
  const int right = static_cast<int>(std::lround(std::max(a.x(), b.x())));
  const int top = static_cast<int>(std::lround(std::min(a.y(), b.y())));
  const int bottom = static_cast<int>(std::lround(std::max(a.y(), b.y())));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

void PaintModules(QPainter& painter, std::string_view modules, const BarcodeArea& area) {
  if (modules.empty()) return;
  const double width = std::max(area.module_width, 1.0);
  const QTransform to_device = painter.combinedTransform();
  const bool axis_aligned = to_device.type() <= QTransform::TxScale;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  if (axis_aligned) painter.resetTransform();
  const QBrush black(Qt::black);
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
    double x0 = area.left, x1 = area.right, y0 = area.top, y1 = area.bottom;
    if (area.horizontal) {
      x0 = area.left + from;
      x1 = area.left + to;
    } else {
      y0 = area.top + from;
      y1 = area.top + to;
    }
    if (axis_aligned) {
      const QRect bar = DeviceRect(to_device, x0, y0, x1, y1);
      if (bar.isValid()) painter.fillRect(bar, black);
    } else {
      painter.fillRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), black);
    }
    start = end;
  }
  painter.restore();
}

}  // namespace printing
