/*
 * Builds, without any window, the rows of the format and printer grids and the document fonts from
 * the application settings, and turns each back into INI entries for saving. Each *FromSettings
 * function reads members through OptionalSetting and falls back to fixed defaults when a member is
 * missing or of the wrong type. The matching *Entries function writes what the rows hold and
 * clamps copies and font sizes again, so rows edited in a dialog are still written within range.
 * Printer rows read with helpers::SplitPrinterFields and write with
 * helpers::JoinPrinterAssignment, so both directions share the ";" field layout, and copies pass
 * through CopiesWithin both ways.
 */
#include "printing/params_rows.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>

#include "helpers/printer_assignment.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/numbers.h"
#include "printing/print_choices.h"
#include "shell/frame_settings.h"

namespace printing {

namespace {

using xbase::Value;

// A text setting yields its file through helpers::FormatAssignmentFile; any other type, including
// a missing member, yields `fallback` as given.
std::string FormatFileFrom(std::string_view member, std::string_view fallback) {
  const Value value = OptionalSetting(member);
  if (!value.is_text()) return std::string(fallback);
  return helpers::FormatAssignmentFile(value.text());
}

// The ";" fields of a printer setting: a list text, or a list whose texts are the fields.
std::vector<std::string> PrinterSettingFields(const Value& assignment) {
  // A list keeps its positions: a non-text item becomes an empty field, so the fields after it do
  // not shift.
  if (assignment.is_text()) return helpers::SplitPrinterFields(assignment.text()).fields;
  std::vector<std::string> fields;
  // Neither a text nor a list gives no fields, which PrinterRowFrom treats as the "Default" row.
  if (!assignment.is_array()) return fields;
  for (const Value& item : assignment.array()) fields.push_back(item.is_text() ? item.text() : std::string());
  return fields;
}

std::string FontName(std::string_view member, const std::string& fallback) {
  const Value value = OptionalSetting(member);
  return value.is_text() ? value.text() : fallback;
}

int FontSize(std::string_view member, int fallback) {
  const Value value = OptionalSetting(member);
  // NaN and infinities are refused before the range test, because every comparison with NaN is
  // false and NaN would otherwise reach int(size).
  if (!value.is_number() || !std::isfinite(value.number())) return fallback;
  const double size = value.number();
  // Fractions are truncated: 10.7 gives 10. Both -1 and 1000 give the fallback, while 0 is kept.
  return size < 0 || size > kMaxFontSize ? fallback : int(size);
}

}  // namespace

std::vector<FormatRow> FormatRowsFromSettings() {
  std::vector<FormatRow> rows;
  // The order of these checks is the grid order: Fondo Fijo, Pagos, Traslados. This differs from
  // the order of the printer grid.
  if (SettingIsOn("lFondoFijo")) {
    rows.push_back({"Fondo Fijo", FormatFileFrom("FORMS_FondoFijo", kVoucherFormat), "FondoFijo", "FondoFijo"});
  }
  if (SettingIsOn("lCFDPagos")) {
    rows.push_back({"CFDi Pagos", FormatFileFrom("FORMS_CFDPagos", "Traslado10.V"), "CFDPagos", "CFDPagos"});
  }
  if (SettingIsOn("lCFDTraslados")) {
    rows.push_back({"CFDi Traslados", FormatFileFrom("FORMS_Traslados", "Traslado10.V"), "Traslados", "Traslados"});
  }
  return rows;
}

std::vector<kit::IniEntry> FormatEntries(const std::vector<FormatRow>& rows) {
  std::vector<kit::IniEntry> entries;
  for (const FormatRow& row : rows) {
    // Rows whose entry is empty are skipped and never written.
    if (!row.entry.empty()) entries.push_back({row.entry, row.file});
  }
  return entries;
}

// Numbers and texts both end in CopiesWithin, so 150 gives 99 and 0 gives 1. Any other type, such
// as nil or a logical, gives 1.
int CopiesFrom(const Value& copies) {
  if (copies.is_number()) return CopiesWithin(copies.number());
  if (!copies.is_text()) return 1;
  return CopiesWithin(xbase::TextToNumber(copies.text()).number());
}

PrinterRow PrinterRowFrom(const Value& assignment, bool copies_from_setting) {
  PrinterRow row;
  // "Default" is set before the fields are checked, so a short setting keeps PrinterRow's own
  // preview (true) and copies (1).
  row.printer = "Default";
  const std::vector<std::string> fields = PrinterSettingFields(assignment);
  // A lone field such as "HP" gives the "Default" row, and that name is dropped.
  if (fields.size() < 2) return row;
  row.printer = fields[0];
  row.preview = helpers::IsPreviewYes(fields[1]);
  // The third field is wrapped as a text so it takes CopiesFrom's text path. When
  // copies_from_setting is false, the copies stay at 1.
  if (copies_from_setting && fields.size() > 2) row.copies = CopiesFrom(Value::Text(fields[2]));
  return row;
}

std::vector<PrinterRow> PrinterRowsFromSettings() {
  struct Kind {
    const char* switch_member;  // nullptr: always
    const char* caption;
    const char* member;
    const char* code;
    const char* entry;
  };
  // The array order is the grid order. The entry with a nullptr switch is the report row: it is
  // always listed, has no code, and is the only row that allows several printers.
  static constexpr Kind kKinds[] = {
      {"lFondoFijo", "Fondo Fijo", "LPT_FondoFijo", "FondoFijo", "FondoFijo"},
      {"lCFDTraslados", "CFDi Traslados", "LPT_Traslados", "Traslados", "Traslados"},
      {"lCFDPagos", "Recepci\xF3n Pagos", "LPT_CFDPagos", "R.Pagos", "CFDPagos"},
      {nullptr, "Corte", "LPT_Cortes", "", "Cortes"},
  };
  std::vector<PrinterRow> rows;
  for (const Kind& kind : kKinds) {
    if (kind.switch_member != nullptr && !SettingIsOn(kind.switch_member)) continue;
    const bool report = kind.switch_member == nullptr;
    // The report row always starts with one copy, whatever the setting says.
    PrinterRow row = PrinterRowFrom(OptionalSetting(kind.member), !report);
    row.caption = kind.caption;
    row.code = kind.code;
    row.entry = kind.entry;
    row.several = report;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<kit::IniEntry> PrinterEntries(const std::vector<PrinterRow>& rows) {
  std::vector<kit::IniEntry> entries;
  for (const PrinterRow& row : rows) {
    if (row.entry.empty()) continue;
    // Copies are clamped again, because a row's copies may have been changed after it was read.
    entries.push_back({row.entry, helpers::JoinPrinterAssignment(row.printer, row.preview,
                                                                 CopiesWithin(row.copies), true)});
  }
  return entries;
}

bool IsPrinterFieldValid(const QString& printer, bool several) {
  // Only a row that allows several printers splits on ","; otherwise the whole text, commas
  // included, is checked as one name.
  const QStringList names = several ? printer.split(QLatin1Char(',')) : QStringList{printer};
  return std::all_of(names.begin(), names.end(), [](const QString& name) { return helpers::FitsAssignment(name); });
}

QString InvalidPrinterText() { return QStringLiteral("Nombre de impresora no válido."); }

DocumentFonts FontsFromSettings() {
  // A default-built DocumentFonts supplies every fallback, so the struct's member defaults are the
  // only place the defaults are defined.
  const DocumentFonts fallback;
  DocumentFonts fonts;
  fonts.titulo_nombre = FontName("FUENTES_TituloNombre", fallback.titulo_nombre);
  fonts.titulo_alto = FontSize("FUENTES_TituloAlto", fallback.titulo_alto);
  fonts.std_nombre = FontName("FUENTES_StdNombre", fallback.std_nombre);
  fonts.std_alto = FontSize("FUENTES_StdAlto", fallback.std_alto);
  fonts.std_ancho = FontSize("FUENTES_StdAncho", fallback.std_ancho);
  fonts.part_nombre = FontName("FUENTES_PartNombre", fallback.part_nombre);
  fonts.part_alto = FontSize("FUENTES_PartAlto", fallback.part_alto);
  fonts.part_ancho = FontSize("FUENTES_PartAncho", fallback.part_ancho);
  fonts.bld_nombre = FontName("FUENTES_BldNombre", fallback.bld_nombre);
  fonts.bld_alto = FontSize("FUENTES_BldAlto", fallback.bld_alto);
  return fonts;
}

std::vector<kit::IniEntry> FontEntries(const DocumentFonts& fonts) {
  // Sizes are clamped on write: -5 is written as "0" and 1200 as "999".
  const auto size = [](int value) { return std::to_string(std::clamp(value, 0, kMaxFontSize)); };
  return {{"TituloNombre", fonts.titulo_nombre}, {"TituloAlto", size(fonts.titulo_alto)},
          {"StdNombre", fonts.std_nombre},       {"StdAlto", size(fonts.std_alto)},
          {"StdAncho", size(fonts.std_ancho)},   {"PartNombre", fonts.part_nombre},
          {"PartAlto", size(fonts.part_alto)},   {"PartAncho", size(fonts.part_ancho)},
          {"BldNombre", fonts.bld_nombre},       {"BldAlto", size(fonts.bld_alto)}};
}

QStringList FontChoices() {
  QStringList names;
  // A family that the settings' code page cannot spell could not be written back.
  for (const QString& family : QFontDatabase::families()) {
    if (helpers::FitsAssignment(family)) names.append(family);
  }
  // The kit's substitute names are added without the FitsAssignment filter and are read as
  // Latin-1.
  for (const kit::FontSubstitute& substitute : kit::FontSubstitutes()) {
    names.append(QString::fromLatin1(substitute.windows_name.data(), qsizetype(substitute.windows_name.size())));
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  // After the case-blind sort, equal names sit next to each other, so unique keeps one spelling of
  // each: "arial" and "Arial" become a single entry.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }),
              names.end());
  return names;
}

}  // namespace printing
