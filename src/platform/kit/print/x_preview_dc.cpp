/*
 * Registers the preview recorder with xbase as two properties computed from its C++ state. Both
 * have null setters, so scripts can read them but not assign them.
 */
#include "platform/kit/print/x_preview_dc.h"

#include "platform/kit/app/qt_text.h"

namespace kit {

XPreviewDC::XPreviewDC(QString printer_name) : Object(Class()), printer_name_(std::move(printer_name)) {}

std::shared_ptr<const xbase::ClassInfo> XPreviewDC::Class() {
  using Getter = std::function<xbase::Value(const XPreviewDC&)>;
  static const auto info = xbase::ClassBuilder<XPreviewDC>("XPREVIEWDC")
                               .Property("aEmf", xbase::MemberType::kArray, Getter([](const XPreviewDC& self) {
                                           // aEmf is built anew on each read, one element per
                                           // recorded page in order, so a script's array does not
                                           // grow when pages are added later.
                                           xbase::Value pages = xbase::Value::NewArray();
                                           for (const auto& page : self.pages()) {
                                             pages.array().push_back(xbase::Value::FromObject(page));
                                           }
                                           return pages;
                                         }),
                                         nullptr)
                               .Property("hPrinterDC", xbase::MemberType::kText, Getter([](const XPreviewDC& self) {
                                           // The name given at construction; a recorder made
                                           // without a printer answers an empty text.
                                           return TextValue(self.printer_name());
                                         }),
                                         nullptr)
                               .Build();
  return info;
}

}  // namespace kit
