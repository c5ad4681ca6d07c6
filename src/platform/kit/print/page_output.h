#pragma once

#include <QPageLayout>
#include <QPainter>

#include "platform/kit/print/x_recorded_page.h"

class QPagedPaintDevice;

namespace kit {

// The sheet of a recorded page as a page layout: its own size, no margins, full page.
QPageLayout SheetLayout(const XRecordedPage& page);

// Sends recorded pages to a paged device (a printer or a PDF writer), one sheet after another.
// The device is begun with the first page and ended by Finish (or when the output goes away).
// requires: the device outlives the output.
class PageOutput {
 public:
  // kOwnSheet gives every page a sheet of its own size; the others keep the device's paper and
  // draw the page on it whole, keeping its proportions and centred (kFitCentred) or stretched
  // over the whole paper (kFillPaper).
  enum class Placement { kOwnSheet, kFitCentred, kFillPaper };

  explicit PageOutput(QPagedPaintDevice& device, Placement placement = Placement::kOwnSheet)
      : device_(device), placement_(placement) {}
  ~PageOutput();
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;

  // Draws `page` on a new sheet; false when the device refused to begin or to take a new page.
  bool Add(const XRecordedPage& page);
  // Ends the document; false when nothing was begun.
  bool Finish();
  bool started() const { return painter_.isActive(); }
  int pages() const { return pages_; }

 private:
  QPagedPaintDevice& device_;
  Placement placement_;
  QPainter painter_;
  int pages_ = 0;
};

}  // namespace kit
