#pragma once

#include <string>

#include "funds/fund_period.h"
#include "platform/xbase/value.h"

class ScriptUi;

namespace funds {

// Prints a movement's voucher on the product's document printer (FormatoDoctos): the printer,
// copies and preview of the assignment, no document validation, the script loaded into
// `program_cache` (the window's oPrgFormato) and compiled, the seal of a cancelled movement,
// the job "Fondo Fijo: ", oDocumento's eight members, then Begin, Print and End. A failure
// raises xbase::Error; a script that cannot be used is told by the printer itself. `ui` is
// where the document's boxes go (the screens' when null).
void PrintVoucherDocument(const VoucherData& voucher, xbase::Value& program_cache, ScriptUi* ui = nullptr);

// The shipped print formats: "ComprobanteFondoFijo.v" into the formats folder, the alias file
// "CommandsVars.velko" into the drivers folder and the seal "Cancelado.gif" into the current
// (home) folder, each copied from `shipped_folder` only when missing there. Failures go to the
// debug output.
void InstallShippedFormats(const std::string& shipped_folder);

// The folder of the files shipped with the program: "share" in the program's folder, unless set
// (tests set it).
std::string ShippedFolder();
void SetShippedFolder(std::string folder);

}  // namespace funds
