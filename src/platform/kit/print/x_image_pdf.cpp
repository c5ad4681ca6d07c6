#include "platform/kit/print/x_image_pdf.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/page_output.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/x_preview_dc.h"

namespace kit {
namespace {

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
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    fault_ = Fault::kCannotWrite;
    reason_ = file.errorString();
    return false;
  }
  bool complete = true;
  {
    QPdfWriter writer(&file);
    writer.setResolution(kLayoutDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Gestión de Fondo Fijo"));
    PageOutput output(writer);
    for (int index = 0; index < int(pages.size()); ++index) {
      if (progress && !progress(index)) {
        fault_ = Fault::kCancelled;
        complete = false;
        break;
      }
      if (!output.Add(*pages[index])) {
        fault_ = Fault::kCannotWrite;
        reason_ = file.errorString();
        complete = false;
        break;
      }
    }
    if (complete && !output.Finish()) {
      fault_ = Fault::kCannotWrite;
      reason_ = file.errorString();
      complete = false;
    }
  }
  // What is still buffered goes out now: a short write here (a full disk) would otherwise pass
  // the commit unnoticed and put a cut file in place of the older one.
  if (complete && !file.flush()) {
    fault_ = Fault::kCannotWrite;
    reason_ = file.errorString();
    complete = false;
  }
  if (!complete) {
    file.cancelWriting();
    file.commit();
    return false;
  }
  if (!file.commit()) {
    fault_ = Fault::kCannotWrite;
    reason_ = file.errorString();
    return false;
  }
  return true;
}

}  // namespace kit
