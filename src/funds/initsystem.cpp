#include "funds/initsystem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "helpers/dir_folders.h"
#include "helpers/vappdata.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/kit/data/ini_file.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"

namespace {

using xbase::Value;

struct Default {
  std::string_view member;
  Value value;
};

Value Text(std::string_view text) { return Value::Text(text); }
Value Number(double number, int decimals) { return Value::Number(number, decimals); }

// The defaults in the order they are added; folders end in a backslash.
const std::vector<Default>& Defaults() {
  static const std::vector<Default> defaults = [] {
    const Value yes = Value::Logical(true);
    const Value no = Value::Logical(false);
    const Value empty = Text("");
    return std::vector<Default>{
        {"DIR_Datos", Text("Datos\\")},
        {"DIR_Imagenes", Text("Imagenes\\")},
        {"DIR_Importados", Text("Importados\\")},
        {"DIR_Usuarios", Text("Usuarios\\")},
        {"DIR_Formatos", Text("Formatos\\")},
        {"DIR_SAT", Text("SAT\\")},
        {"DIR_Temp", Text("Temp\\")},
        {"DIR_XML", Text("XML\\")},
        {"DIR_CBB", Text("CBB\\")},
        {"DIR_Drivers", Text("Drivers\\")},
        {"DIR_PDF", Text("PDF\\")},
        {"DIR_FichaTec", Text("FichaTec\\")},
        {"DIR_Admon", Text("Admon\\")},
        {"DIR_Sistema", empty},
        {"Desktop_Image", empty},
        {"Desktop_Position", Text("Centrar")},
        {"EMPRESA_Nombre", Text("EMPRESA INVALIDA")},
        {"CONFIG_Terminal", no},
        {"CONFIG_SerieFactura", Text("A")},
        {"CONFIG_Salir", no},
        {"CONFIG_Eliminar", yes},
        {"CONFIG_Cambios", no},
        {"CONFIG_DatosMostrador", no},
        {"CONFIG_ClaveMostrador", Text("00001")},
        {"CONFIG_MultiAlmacenes", no},
        {"CONFIG_Decimales", Value::Integer(3)},
        {"CONFIG_PrecioDecimales", Value::Integer(2)},
        {"CONFIG_TipoCaja", Value::Integer(1)},
        {"CONFIG_TasaIVA", Number(0.16, 2)},
        {"CONFIG_TasaIEPS", Value::Integer(0)},
        {"CONFIG_TasaISH", Number(0.03, 2)},
        {"CONFIG_TasaCNIC", Number(0.05, 2)},
        {"CONFIG_TasaCongreso", Number(0.005, 3)},
        {"CONFIG_TasaPuntos", Number(0.05, 2)},
        {"CONFIG_Dolar", Value::Integer(0)},
        {"CONFIG_DesgloceKits", no},
        {"CONFIG_FechaSesionPC", no},
        {"SAT_Certificado", empty},
        {"SAT_Llave", empty},
        {"SAT_Clave", empty},
        {"REPORTES_TextoColor", Text("NEGRO")},
        {"REPORTES_LineaColor", Text("NEGRO")},
        {"Sellos_Cancelado", Text("Cancelado.gif")},
        {"Sellos_LogoEmpresa", empty},
        {"Fuentes_StdNombre", Text("MS Sans Serif")},
        {"Fuentes_StdAlto", Value::Integer(10)},
        {"Fuentes_StdAncho", Value::Integer(10)},
        {"Fuentes_BldNombre", Text("Georgia")},
        {"Fuentes_BldAlto", Value::Integer(11)},
        {"Fuentes_TituloNombre", Text("Arial")},
        {"Fuentes_TituloAlto", Value::Integer(12)},
        {"Fuentes_PartNombre", Text("Lucida Sans Unicode")},
        {"Fuentes_PartAlto", Value::Integer(10)},
        {"Fuentes_PartAncho", Value::Integer(10)},
        {"CFD_NotaCreditos", no},
        {"DEFAULT_TEXTO", Text("Minusculas")},
        {"CONFIG_CxC_Forzar", no},
    };
  }();
  return defaults;
}

constexpr std::string_view kColourMembers[] = {"REPORTES_TextoColor", "REPORTES_LineaColor"};
constexpr std::string_view kCreatedFolders[] = {"DIR_Datos", "DIR_Usuarios", "DIR_Formatos", "DIR_Temp",
                                                "DIR_Drivers"};
constexpr std::string_view kDirPrefix = "DIR_";

// A colour member that holds a name becomes the name's colour value; a number is a colour value
// already and stays. Anything else (a logical from a stray ".T.") counts as an unknown name:
// NEGRO, so the documents never get a colour they cannot draw with.
void ColourNameToValue(VAppData& settings, std::string_view member) {
  const Value colour = settings.Get(member);
  if (colour.is_number()) return;
  settings.Set(member, VCOLOR(colour.is_text() ? std::string_view(colour.text()) : std::string_view()));
}

// The folder a setting names: a text, or a number written by its digits (an INI entry such as
// Temp=2024 loads as a number); "" for anything else, which names no folder.
std::string FolderText(const Value& value) {
  if (!value.is_text() && !value.is_number()) return "";
  std::string text;
  xbase::GuardedStep([&] { text = xbase::TextForm(value); }, [](const xbase::ErrorRef&) {});
  return text;
}

// The program's home folder: the current folder of the process.
std::string HomeFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : current.string();
}

void AddDefaults(VAppData& settings) {
  for (const Default& entry : Defaults()) {
    if (entry.member == "DEFAULT_TEXTO" || !settings.HasMember(entry.member)) {
      settings.AddData(entry.member, entry.value);
    }
    if (entry.member == "REPORTES_LineaColor") {
      for (std::string_view member : kColourMembers) ColourNameToValue(settings, member);
    }
  }
}

void SettleLateMembers(VAppData& settings) {
  const std::string sat = FolderText(settings.Get("DIR_SAT"));
  if (!settings.HasMember("DIR_CatSAT")) settings.AddData("DIR_CatSAT", settings.Get("DIR_SAT"));
  // A folder given without its final backslash still gets XSLT as a subfolder, not a sibling
  // named "<folder>XSLT".
  settings.AddData("DIR_XSLT", Value::Text((sat.empty() ? std::string() : VPATHOK(sat)) + "XSLT\\"));
  if (!settings.HasMember("CONFIG_TipoCosteo")) settings.AddData("CONFIG_TipoCosteo", Value::Integer(3));
}

// Writes a new application INI holding the folder defaults as its section DIR; an INI that
// exists, or cannot be read, is left alone.
void WriteDefaultIni(const std::string& ini_path) {
  kit::IniFile ini(ini_path);
  kit::IniText text;
  if (ini.Load(text).kind() != os::ErrorKind::kNotFound) return;
  std::vector<kit::IniEntry> entries;
  for (const Default& entry : Defaults()) {
    if (entry.member.substr(0, kDirPrefix.size()) != kDirPrefix) continue;
    entries.push_back({std::string(entry.member.substr(kDirPrefix.size())), entry.value.text()});
  }
  const os::Status written = ini.WriteEntries("DIR", entries);
  if (!written.ok()) os::DebugOutput("INITSYSTEM: no se pudo crear " + ini_path + ": " + written.ToString());
}

void CreateFolders(VAppData& settings) {
  for (std::string_view member : kCreatedFolders) {
    const std::string folder = FolderText(settings.Get(member));
    if (folder.empty()) continue;
    if (member == "DIR_Datos" && !IsHomeDataFolder(folder)) continue;
    const std::optional<int> code = VMAKETREEDIR(folder);
    if (code && *code != 0) {
      os::DebugOutput("INITSYSTEM: no se pudo crear la carpeta " + folder + " (" + std::to_string(*code) + ")");
    }
  }
}

}  // namespace

bool IsHomeDataFolder(const std::string& folder) {
  const std::string home = HomeFolder();
  return os::SameNameIgnoringCase(helpers::DirFolderPath(home, folder), helpers::DirFolderPath(home, "Datos\\"));
}

void INITSYSTEM(const Value& cFileIni, const Value& cDir) {
  VAppData& settings = AppData();
  std::string folder = cDir.is_text() ? cDir.text() : std::string();
  if (folder.empty()) folder = HomeFolder();
  const std::string ini_name = cFileIni.is_text() ? cFileIni.text() : std::string();

  AddDefaults(settings);
  if (!ini_name.empty()) {
    const std::string ini_path = helpers::NativeFileName(folder.empty() ? ini_name : VPATHOK(folder) + ini_name);
    WriteDefaultIni(ini_path);
    DATAFROMINI(ini_path);
  }
  for (std::string_view member : kColourMembers) ColourNameToValue(settings, member);
  SettleLateMembers(settings);
  helpers::SettleDirSettings();
  CreateFolders(settings);
}
