#include "admin/company_parameters.h"

#include <array>
#include <memory>
#include <vector>

#include <QCryptographicHash>

#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vencrypt.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/data/ini_file.h"
#include "platform/xbase/blanks.h"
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

std::string TrimmedValue(std::string_view text) { return std::string(xbase::TrimBlanks(text)); }

const CompanyMember kCompanyMembers[] = {
    {"RFC", "EMPRESA_RFC", &CompanyParameters::rfc},
    {"NOEXTERIOR", "EMPRESA_NumExterior", &CompanyParameters::num_exterior},
    {"NOINTERIOR", "EMPRESA_NumInterior", &CompanyParameters::num_interior},
    {"DIRECCION", "EMPRESA_Direccion", &CompanyParameters::direccion},
    {"COLONIA", "EMPRESA_Colonia", &CompanyParameters::colonia},
    {"LOCALIDAD", "EMPRESA_Localidad", &CompanyParameters::localidad},
    {"CIUDAD", "EMPRESA_Ciudad", &CompanyParameters::ciudad},
    {"ESTADO", "EMPRESA_Estado", &CompanyParameters::estado},
    {"PAIS", "EMPRESA_Pais", &CompanyParameters::pais},
    {"CODPOSTAL", "EMPRESA_CodigoPostal", &CompanyParameters::codigo_postal},
    {"CURP", "EMPRESA_CURP", &CompanyParameters::curp},
};

// An entry of the INI's section EMPRESA: its name, the member the start loads it into and the
// value it keeps.
struct IniMember {
  const char* entry;
  std::string CompanyParameters::*value;
};

const IniMember kEmpresaEntries[] = {
    {"Nombre", &CompanyParameters::empresa},
    {"RazonSocial", &CompanyParameters::razon_social},
    {"RegimenFiscal", &CompanyParameters::regimen},
    {"RegistroPatronal", &CompanyParameters::registro_patronal},
    {"eCorreo", &CompanyParameters::ecorreo},
    {"URL", &CompanyParameters::web},
    {"Telefonos", &CompanyParameters::telefonos},
};

// A value of the INI as the window shows it: what the settings loader makes of it, or the text
// as written where that is a number or a logical.
std::string ShownIniValue(const std::string& text) {
  const Value loaded = ConvertedIniValue(text);
  return loaded.is_text() ? loaded.text() : text;
}

// The code a field of Params holds now, trimmed; "" without a record or without the field.
std::string StoredCode(kit::XDataSet& params, const char* field) {
  if (params.RecCount() == 0 || !params.FieldExist(field)) return {};
  if (params.Eof()) params.GoTop();
  const Value value = params.FieldGet(field);
  return value.is_text() ? TrimmedValue(value.text()) : std::string();
}

// The mark of a state of the Params record: "p" and the first 16 hexadecimal digits of the
// SHA-256 of its clear fields and codes, as the start reads them.
std::string RecordMark(const CompanyParameters& clear, const std::vector<std::string>& codes) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  auto add = [&hash](const std::string& part) {
    const std::string length = std::to_string(part.size()) + ":";
    hash.addData(QByteArrayView(length.data(), qsizetype(length.size())));
    hash.addData(QByteArrayView(part.data(), qsizetype(part.size())));
  };
  for (const ClearField& field : kClearFields) add(TrimmedValue(clear.*field.member));
  for (const std::string& code : codes) add(code);
  return "p" + hash.result().toHex().left(16).toStdString();
}

// The mark of the record a save of `values` leaves: a code not chosen keeps the stored one.
std::string SavedRecordMark(kit::XDataSet& params, const CompanyParameters& values) {
  std::vector<std::string> codes;
  for (const CodeField& field : kCodeFields) {
    const auto& code = values.*field.member;
    codes.push_back(code ? TrimmedValue(*code) : StoredCode(params, field.field));
  }
  return RecordMark(values, codes);
}

// The mark of the record Params holds.
std::string StoredRecordMark(kit::XDataSet& params) {
  CompanyParameters stored;
  if (params.RecCount() > 0) {
    if (params.Eof()) params.GoTop();
    LoadParamsRecord(params, stored);
  }
  std::vector<std::string> codes;
  for (const CodeField& field : kCodeFields) codes.push_back(StoredCode(params, field.field));
  return RecordMark(stored, codes);
}

std::vector<kit::IniSection> SettingsSections(const CompanyParameters& values) {
  std::vector<kit::IniEntry> empresa;
  for (const IniMember& member : kEmpresaEntries) {
    empresa.push_back({member.entry, IniValue(TrimmedValue(values.*member.value))});
  }
  return {{"EMPRESA", std::move(empresa)},
          {"DESKTOP", {{"image", IniValue(values.image)}, {"position", IniValue(values.position)}}}};
}

// The postal code's field: CODPOSTAL, or COD_POSTAL in a table that has only that one.
std::string PostalField(kit::XDataSet& params) {
  return !params.FieldExist("CODPOSTAL") && params.FieldExist("COD_POSTAL") ? "COD_POSTAL" : "CODPOSTAL";
}

std::string FieldName(kit::XDataSet& params, const ClearField& field) {
  return std::string_view(field.field) == "CODPOSTAL" ? PostalField(params) : field.field;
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

void LoadSettingsEntries(const std::string& path, CompanyParameters& values, os::Env* env) {
  kit::IniText text;
  (void)kit::IniFile(path, env).Load(text);
  auto entry = [&](const char* section, const char* name) {
    const std::optional<std::string> found = text.Find(section, name);
    return found ? ShownIniValue(*found) : std::string();
  };
  const std::string stored_name = values.empresa;
  for (const IniMember& member : kEmpresaEntries) values.*member.value = entry("EMPRESA", member.entry);
  const std::string name = TrimmedValue(values.empresa);
  values.empresa = name.empty() ? stored_name : name;
  values.regimen = TrimmedValue(values.regimen);
  values.image = entry("DESKTOP", "image");
  values.position = std::string(PositionName(PositionIndexOf(entry("DESKTOP", "position"))));
}

std::span<const CompanyMember> CompanyMembers() { return kCompanyMembers; }

void SetCompanyMembers(const CompanyParameters& values) {
  for (const IniMember& member : kEmpresaEntries) {
    AppData().AddData(std::string("EMPRESA_") + member.entry,
                      ConvertedIniValue(IniValue(TrimmedValue(values.*member.value))));
  }
  for (const CompanyMember& member : kCompanyMembers) {
    AppData().AddData(member.member, Value::Text(TrimmedValue(values.*member.value)));
  }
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
        // The edit buffer takes every field, and Update writes the record once (a new one with one
        // append).
        if (params.editing()) (void)params.Cancel();
        if (params.RecCount() == 0) {
          if (!params.AddNew()) return;
        } else {
          if (params.Eof()) params.GoTop();
          if (!params.Edit()) return;
        }
        for (const ClearField& field : kClearFields) {
          const std::string name = FieldName(params, field);
          const size_t width = params.Struct()[params.FieldPos(name) - 1].len;
          params.FieldPut(name, Value::Text(EncipherField(TrimmedValue(values.*field.member), key, width).value_or("")));
        }
        for (const CodeField& field : kCodeFields) {
          if (const auto& code = values.*field.member) params.FieldPut(field.field, Value::Text(TrimmedValue(*code)));
        }
        if (!params.Update()) return;
        written = table == nullptr || table->Commit();
      },
      [&](const xbase::ErrorRef&) {
        if (params.editing()) (void)params.Cancel();
      });
  return written;
}

// The record and the INI are one change: the new INI is written beside the old one under the mark
// of the record this save leaves, then the record, then the INI is renamed into place (the commit
// point). A stop in between leaves the file beside, and the next start settles it by the record
// it finds (FinishCompanyParametersSave).
SaveResult SaveCompanyParameters(kit::XDataSet& params, const std::string& ini_path, const CompanyParameters& values,
                                 os::Env* env) {
  SaveResult result;
  const kit::IniFile ini(ini_path, env);
  std::string mark;
  xbase::GuardedStep([&] { mark = SavedRecordMark(params, values); }, [](const xbase::ErrorRef&) {});
  std::unique_ptr<kit::PreparedIni> prepared;
  if (mark.empty()) {
    result.outcome = SaveOutcome::kParamsNotWritten;
  } else if (os::Status status = ini.PrepareSections(SettingsSections(values), mark, prepared); !status.ok()) {
    result.outcome = SaveOutcome::kParamsNotWritten;
    result.ini_status = std::move(status);
  } else if (!WriteParamsRecord(params, values)) {
    result.outcome = SaveOutcome::kParamsNotWritten;
  } else if (status = prepared->Commit(); !status.ok()) {
    result.outcome = SaveOutcome::kIniNotWritten;
    result.ini_status = std::move(status);
  }
  return result;
}

bool FinishCompanyParametersSave(kit::XDataSet& params, const std::string& ini_path, os::Env* env) {
  const kit::IniFile ini(ini_path, env);
  const std::vector<std::string> marks = ini.PreparedMarks();
  if (marks.empty()) return false;
  std::string stored;
  xbase::GuardedStep([&] { stored = StoredRecordMark(params); }, [](const xbase::ErrorRef&) {});
  bool replaced = false;
  for (const std::string& mark : marks) {
    const bool matches = !stored.empty() && mark == stored;
    const os::Status status = ini.FinishPrepared(mark, matches);
    replaced = replaced || (matches && status.ok());
  }
  return replaced;
}

}  // namespace admin
