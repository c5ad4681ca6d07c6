#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "platform/kit/print/x_recorded_page.h"
#include "platform/xbase/object.h"

namespace kit {

// Writes recorded pages into a PDF file: one page per recorded page, at its size, without
// margins, laid out at kLayoutDpi; text stays text. The file is written beside its final name
// and put in place whole, so a cancelled or failed writing leaves no file and keeps an older one.
// A password asked through the export settings cannot be given to the file: the writing is
// refused rather than leaving the document open.
//
// xbase method: Convert(oPreviewDC | aEmf, cFile [, cTitle]) -> whether the file was written;
// cFile resolves against the current folder and gets ".PDF" unless it ends in ".pdf".
class XImagePDF : public xbase::Object {
 public:
  enum class Fault { kNone, kNoPages, kCannotWrite, kCancelled, kPassword };
  // Called before each page with its 0-based index; answering false cancels the writing.
  using Progress = std::function<bool(int page_index)>;

  explicit XImagePDF(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Writes `pages` to the native path `path` (its folder is made when missing), titled `title`.
  bool Write(const std::vector<std::shared_ptr<XRecordedPage>>& pages, const QString& path, const QString& title,
             const Progress& progress = {});
  Fault fault() const { return fault_; }
  // Why the file could not be written (kCannotWrite), in the system's words.
  const QString& reason() const { return reason_; }

 private:
  Fault fault_ = Fault::kNone;
  QString reason_;
};

}  // namespace kit
