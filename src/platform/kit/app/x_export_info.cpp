/*
 * Describes the shared export settings to the xbase layer and hands out one process-wide instance
 * of them. Class builds the member table once, giving each member its default, and ExportInfo
 * creates its object on the first call and returns that same object afterwards.
 */
#include "platform/kit/app/x_export_info.h"

namespace kit {

XExportInfo::XExportInfo() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> XExportInfo::Class() {
  static const auto info = xbase::ClassBuilder<XExportInfo>("XEXPORTINFO")
                               .Data("lImgPDFButton", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Data("lMailButton", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Data("cOwnerPassword", xbase::MemberType::kText, xbase::Value::Text(""))
                               .Data("cUserPassword", xbase::MemberType::kText, xbase::Value::Text(""))
                               .Data("nPermissions", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Build();
  return info;
}

bool XExportInfo::wants_password() const {
  // Either password alone asks for protection; only both empty means none.
  return !Get("cOwnerPassword").text().empty() || !Get("cUserPassword").text().empty();
}

std::shared_ptr<XExportInfo> ExportInfo() {
  static const auto info = std::make_shared<XExportInfo>();
  return info;
}

}  // namespace kit
