#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/status.h"

namespace kit {
class XDataSet;
}

// The company parameters without a window: what the parameters window loads from the table
// Params and the settings, and how it saves them back. Texts are code-page-1252 bytes.
namespace admin {

struct CompanyParameters {
  // Params, stored enciphered under the company key.
  std::string empresa, direccion, colonia, num_exterior, num_interior, localidad, ciudad, estado, pais,
      codigo_postal, rfc, curp;
  // The application INI's section EMPRESA.
  std::string razon_social, regimen, registro_patronal, ecorreo, web, telefonos;
  // The section DESKTOP: the picture's file name (untrimmed) and the position's name.
  std::string image, position = "Normal";
  // The catalogue codes of the entries chosen in the address combos; nullopt when no entry is
  // chosen, and the stored code stays.
  std::optional<std::string> id_colonia, id_localidad, id_ciudad, id_estado, id_pais;
};

// The positions of the desktop picture, "Normal", "Centrado", "Mosaico", "Expandir": the index
// (0 to 3) of `name` compared exactly, or 0 ("Normal") for anything else; and the name of an
// index ("Normal" out of range).
int PositionIndexOf(std::string_view name);
std::string_view PositionName(int index);

// The colonia as it is kept: line breaks (CR LF, and stray CR or LF) removed, every run of blanks
// one blank, no blank at either end.
std::string CollapsedBlanks(std::string_view text);

// A value as the application INI keeps it: CR and LF removed, and "0&" in front when the settings
// loader would otherwise turn it into a number or a logical, so that it comes back as typed.
std::string IniValue(std::string_view text);

// Fills the Params part from the current record of `params`: each field trimmed and deciphered,
// the postal code from CODPOSTAL or, when the table has no such field, COD_POSTAL. Raises
// xbase::Error when a field is missing.
void LoadParamsRecord(kit::XDataSet& params, CompanyParameters& values);

// Fills the INI part from the settings members: EMPRESA_Nombre (replacing `empresa` when it
// differs and is given), EMPRESA_RazonSocial, EMPRESA_eCorreo, EMPRESA_URL,
// EMPRESA_RegistroPatronal, EMPRESA_Telefonos and EMPRESA_RegimenFiscal (each empty when
// missing), DESKTOP_Image and the name of DESKTOP_Position ("Normal" unless one of the four).
void LoadSettingsMembers(CompanyParameters& values);

// Why `values` cannot be saved into `params`, as the box says it ("No se puede guardar " + label
// + ": acórtelo."): the first field whose enciphered value does not fit; nullopt when all fit.
std::optional<std::string> SaveProblem(kit::XDataSet& params, const CompanyParameters& values);

// Writes the Params part into the current record of `params` (a new record when the table has
// none) with the record written straight through (fast mode) and flushed. The codes are written
// only when chosen. requires: SaveProblem answered nullopt. False when a write failed.
bool WriteParamsRecord(kit::XDataSet& params, const CompanyParameters& values);

// Writes the sections EMPRESA and DESKTOP of the INI file `path` (each under the file's lock).
os::Status WriteSettingsEntries(const std::string& path, const CompanyParameters& values);

}  // namespace admin
