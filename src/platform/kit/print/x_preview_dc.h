#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/kit/print/x_recorded_page.h"
#include "platform/xbase/object.h"

namespace kit {

// The preview recorder: while a printer previews, every page it ends lands here, in order, to
// be shown, printed or written to a PDF file later.
//
// xbase members (read-only): aEmf (array of XRecordedPage, one per page), hPrinterDC (text: the
// printer the pages were laid out for, "" without one).
class XPreviewDC : public xbase::Object {
 public:
  explicit XPreviewDC(QString printer_name = QString());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void AddPage(std::shared_ptr<XRecordedPage> page) { pages_.push_back(std::move(page)); }
  const std::vector<std::shared_ptr<XRecordedPage>>& pages() const { return pages_; }
  // Frees every recorded page.
  void Clear() { pages_.clear(); }
  const QString& printer_name() const { return printer_name_; }

 private:
  QString printer_name_;
  std::vector<std::shared_ptr<XRecordedPage>> pages_;
};

}  // namespace kit
