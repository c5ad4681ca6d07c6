#include "admin/company_parameters.h"

#include <array>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vencrypt.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/data/ini_file.h"
#include "platform/xbase/error.h"

namespace admin {
namespace {

using xbase::Value;

constexpr std::array<std::string_view, 4> kPositionNames = {"Normal", "Centrado", "Mosaico", "Expandir"};

// A clear field of Params: its field, the member of the values and the label the window shows.
struct ClearField {
  const char* field;
  std::string CompanyParameters::*member;
  const char* label;
};

// In the order the window loads them.
const ClearField kClearFields[] = {
    {"EMPRESA", &CompanyParameters::empresa, "Nombre o Raz\xF3n Social"},
    {"DIRECCION", &CompanyParameters::direccion, "Calle"},
    {"COLONIA", &CompanyParameters::colonia, "Colonia"},
    {"NOEXTERIOR", &CompanyParameters::num_exterior, "No. Ext."},
    {"NOINTERIOR", &CompanyParameters::num_interior, "No. Int."},
    {"LOCALIDAD", &CompanyParameters::localidad, "Localidad"},
    {"CIUDAD", &CompanyParameters::ciudad, "Ciudad"},
    {"ESTADO", &CompanyParameters::estado, "Estado"},
    {"PAIS", &CompanyParameters::pais, "Pa\xEDs"},
    {"CODPOSTAL", &CompanyParameters::codigo_postal, "C. Postal"},
    {"RFC", &CompanyParameters::rfc, "R.F.C."},
    {"CURP", &CompanyParameters::curp, "C.U.R.P."},
};

struct CodeField {
  const char* field;
  std::optional<std::string> CompanyParameters::*member;
};

const CodeField kCodeFields[] = {
    {"ID_COLONIA", &CompanyParameters::id_colonia}, {"ID_LOCALID", &CompanyParameters::id_localidad},
    {"ID_CIUDAD", &CompanyParameters::id_ciudad},   {"ID_ESTADO", &CompanyParameters::id_estado},
    {"ID_PAIS", &CompanyParameters::id_pais},
};

std::string TrimmedValue(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  return std::string(text.substr(start, text.find_last_not_of(' ') - start + 1));
}

// The postal code's field: CODPOSTAL, or COD_POSTAL in a table that has only that one.
std::string PostalField(kit::XDataSet& params) {
  return !params.FieldExist("CODPOSTAL") && params.FieldExist("COD_POSTAL") ? "COD_POSTAL" : "CODPOSTAL";
}

std::string FieldName(kit::XDataSet& params, const ClearField& field) {
  return std::string_view(field.field) == "CODPOSTAL" ? PostalField(params) : field.field;
}

std::string MemberText(std::string_view name) {
  const Value value = OptionalSetting(name);
  return value.is_text() ? value.text() : "";
}

}  // namespace

int PositionIndexOf(std::string_view name) {
  for (size_t i = 0; i < kPositionNames.size(); ++i) {
    if (kPositionNames[i] == name) return static_cast<int>(i);
  }
  return 0;
}

std::string_view PositionName(int index) { return kPositionNames[index >= 0 && index < 4 ? index : 0]; }

std::string CollapsedBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string IniValue(std::string_view text) {
  std::string value;
  for (char c : text) {
    if (c != '\r' && c != '\n') value += c;
  }
  const Value loaded = ConvertedIniValue(value);
  if (!loaded.is_text() || loaded.text() != value) value.insert(0, "0&");
  return value;
}

void LoadParamsRecord(kit::XDataSet& params, CompanyParameters& values) {
  const Value key = Value::Text(CompanyKey());
  for (const ClearField& field : kClearFields) {
    values.*field.member = ReadCipheredField(params.FieldGet(FieldName(params, field)), key);
  }
}

void LoadSettingsMembers(CompanyParameters& values) {
  const std::string name = MemberText("EMPRESA_Nombre");
  if (!name.empty() && TrimmedValue(name) != values.empresa) values.empresa = TrimmedValue(name);
  values.razon_social = MemberText("EMPRESA_RazonSocial");
  values.ecorreo = MemberText("EMPRESA_eCorreo");
  values.web = MemberText("EMPRESA_URL");
  values.registro_patronal = MemberText("EMPRESA_RegistroPatronal");
  values.telefonos = MemberText("EMPRESA_Telefonos");
  values.regimen = TrimmedValue(MemberText("EMPRESA_RegimenFiscal"));
  values.image = MemberText("DESKTOP_Image");
  values.position = std::string(PositionName(PositionIndexOf(MemberText("DESKTOP_Position"))));
}

std::optional<std::string> SaveProblem(kit::XDataSet& params, const CompanyParameters& values) {
  const std::string key = CompanyKey();
  for (const ClearField& field : kClearFields) {
    const std::string name = FieldName(params, field);
    const int position = params.FieldPos(name);
    const size_t width = position > 0 ? params.Struct()[position - 1].len : 0;
    if (position <= 0 || !EncipherField(TrimmedValue(values.*field.member), key, width)) {
      return std::string("No se puede guardar ") + field.label + ": ac\xF3rtelo.";
    }
  }
  for (const CodeField& field : kCodeFields) {
    const auto& code = values.*field.member;
    if (!code) continue;
    const int position = params.FieldPos(field.field);
    if (position <= 0 || TrimmedValue(*code).size() > params.Struct()[position - 1].len) {
      return std::string("No se puede guardar el c\xF3" "digo ") + field.field + ": ac\xF3rtelo.";
    }
  }
  return std::nullopt;
}

bool WriteParamsRecord(kit::XDataSet& params, const CompanyParameters& values) {
  auto* table = dynamic_cast<kit::XDbfDataSet*>(&params);
  const std::string key = CompanyKey();
  bool written = false;
  xbase::GuardedStep(
      [&] {
        const bool started = params.RecCount() == 0 ? params.FastAddNew() : params.FastEdit();
        if (!started) return;
        for (const ClearField& field : kClearFields) {
          const std::string name = FieldName(params, field);
          const size_t width = params.Struct()[params.FieldPos(name) - 1].len;
          params.FieldPut(name, Value::Text(EncipherField(TrimmedValue(values.*field.member), key, width).value_or("")));
        }
        for (const CodeField& field : kCodeFields) {
          if (const auto& code = values.*field.member) params.FieldPut(field.field, Value::Text(TrimmedValue(*code)));
        }
        if (!params.FastUpdate()) return;
        written = table == nullptr || table->Commit();
      },
      [&](const xbase::ErrorRef&) {
        if (params.fast()) (void)params.FastUpdate();
      });
  return written;
}

os::Status WriteSettingsEntries(const std::string& path, const CompanyParameters& values) {
  kit::IniFile ini(path);
  const std::vector<kit::IniEntry> empresa = {
      {"Nombre", IniValue(TrimmedValue(values.empresa))},
      {"RazonSocial", IniValue(TrimmedValue(values.razon_social))},
      {"RegimenFiscal", IniValue(TrimmedValue(values.regimen))},
      {"RegistroPatronal", IniValue(TrimmedValue(values.registro_patronal))},
      {"eCorreo", IniValue(TrimmedValue(values.ecorreo))},
      {"URL", IniValue(TrimmedValue(values.web))},
      {"Telefonos", IniValue(TrimmedValue(values.telefonos))},
  };
  os::Status status = ini.WriteEntries("EMPRESA", empresa);
  if (!status.ok()) return status;
  return ini.WriteEntries("DESKTOP", {{"image", IniValue(values.image)}, {"position", IniValue(values.position)}});
}

}  // namespace admin
