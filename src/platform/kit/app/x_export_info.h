#pragma once

#include <memory>

#include "platform/xbase/object.h"

namespace kit {

// The export settings that every printer shares (oExportInfo): the preview's PDF and mail
// buttons and the protection asked of PDF files.
//
// xbase members: lImgPDFButton, lMailButton (logicals, default .F.),
// cOwnerPassword, cUserPassword (texts, default ""), nPermissions (number, default 0).
class XExportInfo : public xbase::Object {
 public:
  XExportInfo();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Whether a password is asked of the PDF files.
  bool wants_password() const;
};

// The one object of the process.
std::shared_ptr<XExportInfo> ExportInfo();

}  // namespace kit
