#pragma once

#include <memory>
#include <variant>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/xbase/object.h"

class QPaintDevice;
class QPainter;

namespace kit {

// Pages are laid out at this resolution on every device: the pixels of map mode 0 are 1/600 of
// an inch, whatever the printer, the preview or the PDF file.
inline constexpr int kLayoutDpi = 600;

// A paint device of kLayoutDpi without pixels, for measuring fonts the way pages lay them out.
const QPaintDevice& LayoutDevice();

// One recorded page: a display list of placed text runs, lines, rectangles and pictures, with
// their fonts, pens and colours, in layout pixels. The page is the whole sheet of paper; the
// canvas's (0, 0) lies at origin() on it (the printable area's corner). A page is recorded once
// and drawn with Paint on any device: the preview, a printer, a PDF file, an image.
//
// xbase members (read-only): nWidth, nHeight (the sheet, in layout pixels), nItems.
class XRecordedPage : public xbase::Object {
 public:
  struct Text {
    QPointF baseline;     // where the run starts, on its baseline
    QString text;
    QFont font;           // laid out at its point size on a kLayoutDpi device
    QColor color;
    QRectF fill;          // opaque background cell; empty: none
    QColor fill_color;
    QRectF clip;          // empty: no clipping
  };
  struct Line {
    QLineF line;
    QPen pen;
  };
  struct Box {
    QRectF rect;
    QPen pen;             // Qt::NoPen: no outline
    QBrush brush;         // Qt::NoBrush: not filled
    qreal x_radius = 0;   // rounded corners
    qreal y_radius = 0;
  };
  struct Picture {
    QRectF rect;
    QImage image;
  };
  using Item = std::variant<Text, Line, Box, Picture>;

  XRecordedPage();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The sheet in layout pixels, and where the canvas's origin lies on it.
  void SetSheet(const QSizeF& sheet, const QPointF& origin);
  const QSizeF& sheet() const { return sheet_; }
  const QPointF& origin() const { return origin_; }

  void Add(Item item) { items_.push_back(std::move(item)); }
  // Room for `count` items, for a writer that knows about how many a page takes.
  void Reserve(size_t count) { items_.reserve(count); }
  const std::vector<Item>& items() const { return items_; }

  // Draws the page so that the whole sheet covers `target` (in the painter's coordinates, which
  // may be transformed and clipped: only what lies inside the clip is drawn). The painter's
  // state is kept.
  void Paint(QPainter& painter, const QRectF& target) const;

 private:
  QSizeF sheet_;
  QPointF origin_;
  std::vector<Item> items_;
};

}  // namespace kit
