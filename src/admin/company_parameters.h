#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/env.h"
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

// Fills the INI part from the INI file `path` as it is now (each value as the settings loader
// reads it, the raw text where that is no text): [EMPRESA] Nombre (replacing `empresa` when it
// is given and differs), RazonSocial, eCorreo, URL, RegistroPatronal, Telefonos and RegimenFiscal
// (each empty when missing), [DESKTOP] image and the name of position ("Normal" unless one of
// the four). A missing or unreadable file gives empty entries and "Normal".
void LoadSettingsEntries(const std::string& path, CompanyParameters& values, os::Env* env = os::Env::Default());

// The settings members that the start deciphers from the fields of Params, in the order it
// reads them (the name is not among them: EMPRESA_Nombre comes from the INI).
struct CompanyMember {
  const char* field;   // CODPOSTAL stands for COD_POSTAL in a table that has only that one
  const char* member;
  std::string CompanyParameters::*value;
};
std::span<const CompanyMember> CompanyMembers();

// After a save: the company members (AppData:EMPRESA_*) take the saved values as the next start
// would load them, the INI's entries and the Params fields of CompanyMembers alike.
void SetCompanyMembers(const CompanyParameters& values);

// Why `values` cannot be saved into `params`, as the box says it ("No se puede guardar " + label
// + ": acórtelo."): the first field whose enciphered value does not fit; nullopt when all fit.
std::optional<std::string> SaveProblem(kit::XDataSet& params, const CompanyParameters& values);

// Writes the Params part into the current record of `params` (a new record when the table has
// none): the whole record built in the edit buffer and written once, then flushed, so that a
// stop at any moment leaves the record of the last save or of this one, never a mix. The codes
// are written only when chosen. requires: SaveProblem answered nullopt. False when a write
// failed.
bool WriteParamsRecord(kit::XDataSet& params, const CompanyParameters& values);

// The save of the parameters window, one change of the record and the INI: the new INI is written
// beside the old one (kit::IniFile::PrepareSections, marked with the record this save leaves),
// then Params, then the INI is renamed into place. kParamsNotWritten: neither was written (the
// INI's failure, if it was the one, in ini_status); kIniNotWritten: the record was, and the new
// INI waits beside the old one for the next start (ini_status says why the rename failed).
enum class SaveOutcome { kSaved, kParamsNotWritten, kIniNotWritten };
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::kSaved;
  os::Status ini_status;  // why the INI was not written
};
SaveResult SaveCompanyParameters(kit::XDataSet& params, const std::string& ini_path, const CompanyParameters& values,
                                 os::Env* env = os::Env::Default());

// For the start, before it reads the company members: a save stopped after its INI was written
// beside the old one leaves that file; it is renamed into place when Params holds the record of
// that save, and removed otherwise, so that the record and the INI are both of one save. True
// when the INI was replaced (its EMPRESA and DESKTOP entries are then to be read again).
bool FinishCompanyParametersSave(kit::XDataSet& params, const std::string& ini_path,
                                 os::Env* env = os::Env::Default());

}  // namespace admin
