/*
 * Writes recorded pages one after another onto a paged paint device, each on a sheet of the page's
 * own size. Add sets the layout and then starts the painter for the first page, or opens a new
 * device page for later ones; Finish ends the painter.
 */
#include "platform/kit/page_output.h"

#include <QPageSize>
#include <QPagedPaintDevice>

namespace kit {

// Converts the sheet from layout pixels to millimetres (25.4 over kLayoutDpi). A sheet wider than
// it is tall becomes a portrait size with landscape orientation. Zero margins and full-page mode
// leave the whole sheet to painting.
QPageLayout SheetLayout(const XRecordedPage& page) {
  const double mm_per_pixel = 25.4 / kLayoutDpi;
  QSizeF size_mm(page.sheet().width() * mm_per_pixel, page.sheet().height() * mm_per_pixel);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  if (size_mm.width() > size_mm.height()) {
    size_mm.transpose();
    orientation = QPageLayout::Landscape;
  }
  QPageLayout layout(QPageSize(size_mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), orientation,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  layout.setMode(QPageLayout::FullPageMode);
  return layout;
}

PageOutput::~PageOutput() {
  if (painter_.isActive()) painter_.end();
}

bool PageOutput::Add(const XRecordedPage& page) {
  const QPageLayout layout = SheetLayout(page);
  if (!painter_.isActive()) {
    device_.setPageLayout(layout);
    if (!painter_.begin(&device_)) return false;
  } else {
    // The layout is set before newPage, so the new page takes this sheet's size.
    device_.setPageLayout(layout);
    if (!device_.newPage()) return false;
  }
  page.Paint(painter_, QRectF(0, 0, device_.width(), device_.height()));
  ++pages_;
  return true;
}

bool PageOutput::Finish() {
  if (!painter_.isActive()) return false;
  return painter_.end();
}

}  // namespace kit
