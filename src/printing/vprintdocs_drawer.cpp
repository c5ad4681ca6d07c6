// The cash drawer behind the printer: the control codes of the setting CAJON_Abrir sent to the
// printer's queue as one raw job.

#include <QByteArray>

#include <optional>
#include <string>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/raw_job.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/registry.h"
#include "printing/script_ui.h"
#include "printing/vprintdocs.h"
#include "printing/vprintdocs_output.h"

namespace {

using xbase::Value;

// The codes of CAJON_Abrir ("27;112;0;25;250"): whole numbers from 0 to 255, in order. Any other
// piece refuses them all (nothing is sent), with a debug line.
std::optional<QByteArray> DrawerCodes() {
  const Value setting = OptionalSetting("CAJON_Abrir");
  std::string list;
  if (setting.is_text()) {
    list = setting.text();
  } else if (setting.is_number()) {
    list = xbase::TextForm(setting);
  }
  QByteArray bytes;
  size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string piece(xbase::TrimBlanks(std::string_view(list).substr(start, end - start)));
    const bool digits = !piece.empty() && piece.size() <= 3 && piece.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(piece) > 255) {
      os::DebugOutput("CashDrawer: c\xF3" "digo no v\xE1lido en CAJON_Abrir: \"" + piece + "\"; no se env\xED" "a nada");
      return std::nullopt;
    }
    bytes.append(char(std::stoi(piece)));
    start = end + 1;
  }
  return bytes;
}

bool SendCodes(const QString& printer, const QString& title, ScriptUi& ui) {
  const std::optional<QByteArray> codes = DrawerCodes();
  if (!codes || codes->isEmpty()) return false;
  QString reason;
  if (kit::SendRawJob(printer, title, *codes, &reason)) return true;
  os::DebugOutput("CashDrawer: " + kit::ToCp1252(printer) + ": " + kit::ToCp1252(reason));
  ui.Info("No se pudo abrir el caj\xF3n en " + kit::ToCp1252(printer) + ".", "");
  return false;
}

}  // namespace

namespace printing {

void AddCashDrawerMethod(xbase::ClassBuilder<VPrintDocs>& builder) {
  builder.Method("CashDrawer", [](xbase::Object& self, std::span<const Value>) {
    auto& d = static_cast<VPrintDocs&>(self);
    // Only a document printed directly reaches a printer: in preview or PDF nothing is sent.
    if (d.Get("lIsPrinting").logical() && !d.Get("lPreView").logical() && !d.device()->Get("lToPDF").logical()) {
      SendCodes(d.device()->printer_name(), kit::FromCp1252(d.Get("cJobTitle").text()), d.ui());
    }
    return Value::Logical(false);
  });
}

}  // namespace printing

void RegisterCashDrawerFunction() {
  xbase::RegisterFunction("ABRIRCAJON", 0, xbase::Safety::kFullOnly, [](xbase::Call&) {
    SendCodes(kit::Printer()->printer_name(), QStringLiteral("ABRIRCAJON"), ScreenScriptUi());
  });
}
