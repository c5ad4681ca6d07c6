#include "platform/kit/print/page_output.h"

#include <mutex>

#include <QPageSize>
#include <QPagedPaintDevice>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kit {
namespace {

// Qt builds every page's content in one buffer that grows to hundreds of kilobytes and is freed
// when the page is written. With glibc's defaults each such buffer is mapped and unmapped, or the
// heap's top is given back and taken again, page after page: most of a long document's time went
// to the kernel and to copying. Keep large blocks in the heap and its top for the next page.
void KeepPageBuffers() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
  });
#endif
}

}  // namespace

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
  KeepPageBuffers();
  const bool own_sheet = placement_ == Placement::kOwnSheet;
  if (own_sheet) device_.setPageLayout(SheetLayout(page));
  if (!painter_.isActive()) {
    if (!painter_.begin(&device_)) return false;
  } else if (!device_.newPage()) {
    return false;
  }
  const QSizeF paper(device_.width(), device_.height());
  QRectF target(QPointF(0, 0), paper);
  if (placement_ == Placement::kFitCentred && !page.sheet().isEmpty()) {
    // The device's paper keeps the page's proportions: the full width when the paper is
    // relatively taller than the page, else the full height, centred the other way.
    if (paper.width() / paper.height() <= page.sheet().width() / page.sheet().height()) {
      const double height = page.sheet().height() * paper.width() / page.sheet().width();
      target = QRectF(0, (paper.height() - height) / 2, paper.width(), height);
    } else {
      const double width = page.sheet().width() * paper.height() / page.sheet().height();
      target = QRectF((paper.width() - width) / 2, 0, width, paper.height());
    }
  }
  page.Paint(painter_, target);
  ++pages_;
  return true;
}

bool PageOutput::Finish() {
  if (!painter_.isActive()) return false;
  return painter_.end();
}

}  // namespace kit
