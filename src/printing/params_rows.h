#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/kit/data/ini_file.h"
#include "platform/xbase/value.h"

// What the format and printer parameter dialogs show and write, without windows: the rows of
// their grids built from the settings, the document fonts, and the INI entries a save writes.
namespace printing {

// --- Format assignments (section FORMS) ---

// One row of the formats grid: the document kind's caption, the script, a short code and the
// INI entry (empty: the row is not written). Texts are code-page-1252 bytes.
struct FormatRow {
  std::string caption;
  std::string file;
  std::string code;
  std::string entry;
};

inline constexpr std::string_view kFormatsSection = "FORMS";
inline constexpr std::string_view kVoucherFormat = "ComprobanteFondoFijo.v";

// The rows, in order, each while its switch is on: "Fondo Fijo" (lFondoFijo, FORMS_FondoFijo),
// "CFDi Pagos" (lCFDPagos, FORMS_CFDPagos) and "CFDi Traslados" (lCFDTraslados,
// FORMS_Traslados). The file is the first ";" item of the setting; a setting that is missing or
// not a text gives "ComprobanteFondoFijo.v" for the vouchers, "Traslado10.V" for the others.
std::vector<FormatRow> FormatRowsFromSettings();
// FORMS entries of the rows that name one: the entry and the file.
std::vector<kit::IniEntry> FormatEntries(const std::vector<FormatRow>& rows);

// --- Printer assignments (section LPT) ---

// One row of the printers grid. `several`: the printer choice may offer several printers.
struct PrinterRow {
  std::string caption;
  std::string printer;
  bool preview = true;
  int copies = 1;
  std::string code;
  std::string entry;
  bool several = false;
};

inline constexpr std::string_view kPrintersSection = "LPT";

// The rows, in order: "Fondo Fijo" (lFondoFijo, LPT_FondoFijo), "CFDi Traslados" (lCFDTraslados,
// LPT_Traslados), "Recepción Pagos" (lCFDPagos, LPT_CFDPagos, code "R.Pagos"), and always "Corte"
// (LPT_Cortes, no code, several printers allowed). A setting is a ";" list text or a list of
// texts; missing, or with fewer than two fields, it gives "Default", "Sí" and 1. The copies are
// CopiesFrom the third field; "Corte" always starts with 1.
std::vector<PrinterRow> PrinterRowsFromSettings();
// The row of one assignment (see PrinterRowsFromSettings).
PrinterRow PrinterRowFrom(const xbase::Value& assignment, bool copies_from_setting);
// LPT entries of the rows that name one: printer;Sí|No;copies;Si.
std::vector<kit::IniEntry> PrinterEntries(const std::vector<PrinterRow>& rows);

// Copies from a setting's field or a typed text: the number it starts with, kept within 1 to
// 99; 0, empty or text is 1.
int CopiesFrom(const xbase::Value& copies);

// Whether a typed printer field may stand in an assignment: every name fits an assignment
// (helpers::FitsAssignment); several names joined by "," only where the row allows several.
bool IsPrinterFieldValid(const QString& printer, bool several);
// What a refused printer field is told.
QString InvalidPrinterText();

// --- Document fonts (section FUENTES) ---

inline constexpr std::string_view kFontsSection = "FUENTES";

// A font size is kept within 0 to kMaxFontSize; 0 leaves the document printer its own size.
inline constexpr int kMaxFontSize = 999;

struct DocumentFonts {
  std::string titulo_nombre = "Arial";
  int titulo_alto = 12;
  std::string std_nombre = "Arial";
  int std_alto = 10;
  int std_ancho = 10;
  std::string part_nombre = "Courier";
  int part_alto = 10;
  int part_ancho = 8;
  std::string bld_nombre = "Arial";
  int bld_alto = 10;
};

// The fonts from FUENTES_TituloNombre ... FUENTES_BldAlto; a member that is missing, of another
// type, or a size outside 0 to 999 gives the fallback (the defaults above). Names stay as stored.
DocumentFonts FontsFromSettings();
// The ten FUENTES entries in order: TituloNombre, TituloAlto, StdNombre, StdAlto, StdAncho,
// PartNombre, PartAlto, PartAncho, BldNombre, BldAlto.
std::vector<kit::IniEntry> FontEntries(const DocumentFonts& fonts);

// The font names a font list offers: the installed families and the Windows names of the kit's
// font table, sorted without regard to case, each once.
QStringList FontChoices();

}  // namespace printing
