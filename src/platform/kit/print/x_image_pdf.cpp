/*
 * Exposes the PDF writer to xbase through Convert, which gathers pages from either a preview
 * recorder or an array and hands them to Write. Write clears the last fault and reason, refuses
 * before opening any file when the export settings ask for a password or there are no pages, then
 * opens the file, adds each page in order and commits it. fault() and reason() describe the latest
 * call.
 */
#include "platform/kit/print/x_image_pdf.h"

#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/pdf_file.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/x_preview_dc.h"

namespace kit {
namespace {

// A recorder gives its pages as they are. An array keeps only its elements that are recorded pages
// and skips the rest, so an array with none, like any other value, gives an empty list and Write
// reports kNoPages.
std::vector<std::shared_ptr<XRecordedPage>> PagesOf(const xbase::Value& value) {
  if (value.is_object()) {
    if (auto recorder = std::dynamic_pointer_cast<XPreviewDC>(value.object_ref())) return recorder->pages();
  }
  std::vector<std::shared_ptr<XRecordedPage>> pages;
  if (value.is_array()) {
    for (const xbase::Value& element : value.array()) {
      if (!element.is_object()) continue;
      if (auto page = std::dynamic_pointer_cast<XRecordedPage>(element.object_ref())) pages.push_back(std::move(page));
    }
  }
  return pages;
}

}  // namespace

XImagePDF::XImagePDF(std::shared_ptr<const xbase::ClassInfo> info) : Object(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XImagePDF::Class() {
  static const auto info =
      xbase::ClassBuilder<XImagePDF>("XIMAGEPDF")
          .Method("Convert",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // A missing or non-text file name answers .F. without changing fault().
                    if (args.size() < 2 || !args[1].is_text()) return xbase::Value::Logical(false);
                    const QString title = args.size() > 2 && args[2].is_text() ? FromCp1252(args[2].text()) : QString();
                    return xbase::Value::Logical(
                        static_cast<XImagePDF&>(self).Write(PagesOf(args[0]), PdfFileName(args[1].text()), title));
                  })
          .Build();
  return info;
}

bool XImagePDF::Write(const std::vector<std::shared_ptr<XRecordedPage>>& pages, const QString& path,
                      const QString& title, const Progress& progress) {
  fault_ = Fault::kNone;
  reason_.clear();
  if (ExportInfo()->wants_password()) {
    fault_ = Fault::kPassword;
    return false;
  }
  if (pages.empty()) {
    fault_ = Fault::kNoPages;
    return false;
  }
  PdfFile file;
  // Each write failure takes the file's own reason.
  auto cannot_write = [&] {
    fault_ = Fault::kCannotWrite;
    reason_ = file.reason();
    return false;
  };
  if (!file.Open(path, title)) return cannot_write();
  for (int index = 0; index < int(pages.size()); ++index) {
    // The callback is asked before the page is added, so cancelling at index 0 adds no page at
    // all.
    if (progress && !progress(index)) {
      fault_ = Fault::kCancelled;
      return false;
    }
    if (!file.Add(*pages[index])) return cannot_write();
  }
  // A failed commit also goes through cannot_write: false, kCannotWrite and the file's reason.
  return file.Commit() || cannot_write();
}

}  // namespace kit
