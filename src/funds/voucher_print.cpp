/*
 * Prints a fund movement's voucher through the document printer and copies the shipped print
 * formats into their folders. The folder of shipped files lives in one function-local string that
 * tests may set; when it is empty, the program's own "share" folder is used. Printing fills the
 * document in a fixed order: printer settings, New, the loaded and compiled script, the seal and
 * job title, then the record members, and only after that Begin, Print and End.
 */
#include "funds/voucher_print.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <QCoreApplication>

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/debug_output.h"
#include "printing/formatodoctos.h"

namespace funds {

using xbase::Value;

namespace {
// Empty until SetShippedFolder is called, and setting it to "" brings back the default folder.
std::string& ShippedFolderSetting() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string ShippedFolder() {
  const std::string& set = ShippedFolderSetting();
  // For a program in /opt/fondo/bin this answers "/opt/fondo/bin/share".
  return set.empty() ? QCoreApplication::applicationDirPath().toStdString() + "/share" : set;
}

void SetShippedFolder(std::string folder) { ShippedFolderSetting() = std::move(folder); }

// The printer, copies, preview and validation flag are set before New; the form is loaded and
// compiled after New, and oDocumento's members are filled last, just before Begin.
void PrintVoucherDocument(const VoucherData& voucher, Value& program_cache, ScriptUi* ui) {
  auto document = std::make_shared<FormatoDoctos>();
  if (ui != nullptr) document->set_ui(ui);
  document->Set("cPrinterName", Value::Text(voucher.printer.printer));
  document->Set("nCopies", Value::Integer(voucher.printer.copies));
  document->Set("lPreView", Value::Logical(voucher.printer.preview));
  document->Set("lValDocument", Value::Logical(false));
  document->New();
  document->LoadForm(Value::Text(voucher.script), &program_cache);
  document->CompileForm();
  // Without a stamp, cSealFile keeps whatever value the document already has.
  if (!voucher.stamp.empty()) document->Set("cSealFile", Value::Text(voucher.stamp));
  document->Set("cJobTitle", Value::Text(voucher.job_title));
  kit::XStruct& data = document->Record("oDocumento")->record();
  data.Set("cFolio", Value::Text(voucher.cFolio));
  data.Set("dFecha", Value::FromDate(voucher.dFecha));
  data.Set("cHora", Value::Text(voucher.cHora));
  data.Set("cBeneficiario", Value::Text(voucher.cBeneficiario));
  data.Set("cTipoDocumento", Value::Text(voucher.cTipoDocumento));
  data.Set("cConcepto", Value::Text(voucher.cConcepto));
  data.Set("mComentario", Value::Text(voucher.mComentario));
  // The amount is kept in cents: 12345 prints as 123.45 with two decimals.
  data.Set("nMonto", Value::Number(double(voucher.nMonto) / 100.0, 2));
  // When Begin answers false, nothing is printed, End is not called and no error is raised here.
  if (document->Begin()) {
    document->Print();
    document->End();
  }
}

void InstallShippedFormats(const std::string& shipped_folder) {
  // A setting that is missing or not text gives "", which places the file in the current folder.
  const auto folder_of = [](const char* setting) {
    const Value value = OptionalSetting(setting);
    return helpers::NativeFileName(value.is_text() ? value.text() : std::string());
  };
  const std::pair<std::string, std::string> files[] = {
      {"ComprobanteFondoFijo.v", folder_of("DIR_Formatos")},
      {"CommandsVars.velko", folder_of("DIR_Drivers")},
      {"Cancelado.gif", std::string()},
  };
  for (const auto& [name, folder] : files) {
    const std::filesystem::path source = std::filesystem::path(shipped_folder) / name;
    const std::filesystem::path target = (folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder)) / name;
    std::error_code error;
    // An existing target is never overwritten, and a missing source is skipped without any
    // message.
    if (std::filesystem::exists(target, error) || !std::filesystem::exists(source, error)) continue;
    // Missing parent folders are created first, and only a copy that fails reaches the debug
    // output.
    std::filesystem::create_directories(target.parent_path(), error);
    std::filesystem::copy_file(source, target, error);
    if (error) os::DebugOutput("No se pudo copiar " + name + ": " + error.message());
  }
}

}  // namespace funds
