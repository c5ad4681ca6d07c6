// The catalogue functions that answer one text, the key dictionaries, the generic query and the
// second catalogue data source.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/catsat.h"
#include "admin/catsat_query.h"
#include "helpers/vappdata.h"
#include "helpers/vfunction_args.h"
#include "helpers/vtoolsdisk.h"
#include "platform/kit/data/csv_table.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"

namespace admin::catsat {
namespace {

using xbase::Value;

// The first matching row of `file` builds the answer; "" when none does.
std::string FirstRow(const char* file, std::vector<std::string> columns, std::vector<std::string> equal,
                     std::vector<Value> params, const std::function<std::string(const kit::XTextQuery&)>& answer,
                     bool silent = false) {
  // Stays "" when no row matches or an error stops the walk before the first row.
  std::string text;
  Walk(Select(file, std::move(columns), std::move(equal)), std::move(params),
       [&](const kit::XTextQuery& q) {
         text = answer(q);
         // Answering false ends the walk, so a second matching row is never read.
         return false;
       },
       silent);
  return text;
}

// [cClave + " - "] + the description of the row whose `clave` is cClave.
std::string DescriptionOfKey(const char* file, const char* key_column, const char* description, const Value& cClave,
                             const Value& lClave, bool upper = true) {
  // The filter gets cClave as given, untrimmed; its text form is used only for the " - " prefix.
  const std::string key = AsText(cClave);
  return FirstRow(file, {key_column, description}, {key_column}, {cClave}, [&](const kit::XTextQuery& q) {
    const std::string& text = q.FieldGet(description);
    // Every caller in this file keeps `upper` at its default, so descriptions go through Caps.
    return (Flag(lClave, false) ? key + " - " : std::string()) + (upper ? Caps(text) : text);
  });
}

// [key + ": "] + the description of the row whose `key_column` is the trimmed key.
std::string KeyedDescription(const char* file, const char* key_column, const Value& cKey, const Value& lClave,
                             bool only_valid = false) {
  // Unlike DescriptionOfKey, the key is trimmed before the select, and the prefix uses the key as
  // read from the file.
  std::vector<std::string> columns = {key_column, "descripcion"};
  if (only_valid) {
    columns.push_back("finicio");
    columns.push_back("ffin");
  }
  return FirstRow(file, columns, {key_column}, {Value::Text(Trimmed(cKey))}, [&](const kit::XTextQuery& q) {
    // An out-of-validity first match answers "", and the walk still ends there, so a later row
    // with the same key is not tried.
    if (only_valid && !ValidOnWorkingDay(q.FieldGet("finicio"), q.FieldGet("ffin"))) return std::string();
    return (Flag(lClave, false) ? q.FieldGet(key_column) + ": " : std::string()) + Caps(q.FieldGet("descripcion"));
  });
}

// One entry per row, from clave to the description passed through Caps; used for SQLKEYHASH and
// the bank and payment-form hashes.
Value KeyHash(const std::string& file) {
  Value hash = Value::NewHash();
  Walk(Select(file, {"clave", "descripcion"}), {}, [&](const kit::XTextQuery& q) {
    hash.hash().Set(q.FieldGet("clave"), Value::Text(Caps(q.FieldGet("descripcion"))));
    return true;
  });
  return hash;
}

// Example: the text "clave, descripcion" splits at the comma into "clave" and "descripcion", each
// trimmed. An empty text gives one empty name, and a trailing comma gives an empty last name.
std::vector<std::string> SplitNames(const Value& fields) {
  std::vector<std::string> names;
  auto add = [&](std::string_view part) { names.emplace_back(xbase::TrimBlanks(part)); };
  if (fields.is_array()) {
    for (const Value& field : fields.array()) add(AsText(field));
  } else {
    const std::string text = AsText(fields);
    size_t from = 0;
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1) {
      add(std::string_view(text).substr(from, comma - from));
    }
    add(std::string_view(text).substr(from));
  }
  return names;
}

// Example: cCat "catPais", aFields "pais, nombre", cWhere "pais", aParams "MEX" selects pais and
// nombre from catPais.txt where pais equals "MEX", and answers one {pais, nombre} array per row.
// With a single field, the answer is a flat list of texts instead.
Value SQLARRAY(const Value& cCat, const Value& aFields, const Value& cWhere, const Value& aParams,
               const Value& oQueryDataSet) {
  const std::vector<std::string> names = SplitNames(aFields);
  const bool flat = names.size() == 1;
  Value answer = Value::NewArray();
  std::string file = Trimmed(cCat);
  // A name without a dot gets ".txt"; a name with any dot is used as given.
  if (file.find('.') == std::string::npos) file += ".txt";
  kit::TextSelect select;
  select.file = file;
  select.columns = names;
  const std::string where = Trimmed(cWhere);
  // cWhere is one column name compared for equality with the parameters, not a condition text.
  if (!where.empty()) select.where.push_back({where, kit::TextCondition::Match::kEqual});
  std::vector<Value> params;
  if (aParams.is_array()) params = aParams.array();
  else if (!aParams.is_nil()) params.push_back(aParams);
  kit::XTextQuery* query = nullptr;
  // Only an object that is a kit::XTextQuery is passed on; anything else leaves the query null.
  if (oQueryDataSet.is_object()) query = dynamic_cast<kit::XTextQuery*>(&oQueryDataSet.object());
  // Only plain names reach the query; anything else is refused before it runs.
  const bool plain = kit::XTextDataSource::IsPlainFileName(file) && !names.empty() &&
                     std::all_of(names.begin(), names.end(), kit::IsPlainColumnName) &&
                     (where.empty() || kit::IsPlainColumnName(where));
  // The statement goes to the debug output before the check, so refused statements are logged too.
  os::DebugOutput(kit::SelectStatement(select));
  if (!plain) {
    os::DebugOutput("Error SQLARRAY: nombre de archivo o de columna no v\xE1lido: " + kit::SelectStatement(select));
    return answer;
  }
  Walk(select, std::move(params),
       [&](const kit::XTextQuery& q) {
         if (flat) {
           answer.array().push_back(Value::Text(q.FieldGet(names[0])));
           return true;
         }
         Value row = Value::NewArray();
         for (const std::string& name : names) row.array().push_back(Value::Text(q.FieldGet(name)));
         answer.array().push_back(row);
         return true;
       },
       false, query);
  return answer;
}

// Builds a second data source and query and stores them in AppData as oDataSourceCatSAT and
// oSQLQuerySAT. The folder and cConnect come from the first source when it can be had; otherwise
// the folder is the DIR_CatSAT setting, or "" when that is not text.
void CATSATINIT() {
  std::shared_ptr<kit::XTextDataSource> first;
  // An error getting the first source is swallowed, leaving `first` null so the setting is used.
  xbase::GuardedStep([&] { first = TextQuery().data_source(); }, [](const xbase::ErrorRef&) {});
  const Value folder_setting = OptionalSetting("DIR_CatSAT");
  const std::string folder = first ? first->folder()
                                   : helpers::NativeFileName(folder_setting.is_text() ? folder_setting.text() : "");
  auto source = std::make_shared<kit::XTextDataSource>(folder);
  if (first) source->Set("cConnect", first->Get("cConnect"));
  // The connection value is set before Create, and the query's values before its own Create.
  source->Create();
  auto query = std::make_shared<kit::XTextQuery>(source);
  query->Set("cProcess", Value::Text("GENERAL"));
  // Used only when the main query's nLockType cannot be read.
  Value lock_type = Value::Integer(3);
  xbase::GuardedStep([&] { lock_type = TextQuery().Get("nLockType"); }, [](const xbase::ErrorRef&) {});
  query->Set("nLockType", lock_type);
  query->Create();
  AppData().AddData("oDataSourceCatSAT", Value::FromObject(source));
  AppData().AddData("oSQLQuerySAT", Value::FromObject(query));
}

}  // namespace
}  // namespace admin::catsat

using xbase::Value;

// The reverse look-up: the state's name, trimmed, finds its key, passed through Caps.
Value SQLESTADOIDLEE(const Value& cEstado) {
  using namespace admin::catsat;
  return Value::Text(FirstRow("catEstados.txt", {"estado", "nombre"}, {"nombre"}, {Value::Text(Trimmed(cEstado))},
                              [](const kit::XTextQuery& q) { return Caps(q.FieldGet("estado")); }));
}

Value SQLESTADOLEE(const Value& cEstado, const Value& lClave) {
  using namespace admin::catsat;
  // lClave answers the key instead of the name, not the two together.
  const bool key = Flag(lClave, false);
  return Value::Text(FirstRow("catEstados.txt", {"estado", "nombre"}, {"estado"}, {Value::Text(Trimmed(cEstado))},
                              [&](const kit::XTextQuery& q) { return Caps(q.FieldGet(key ? "estado" : "nombre")); }));
}

// Both municipality and state must match; only the state is trimmed. Silent, so errors are not
// logged.
Value SQLMUNICIPIOLEE(const Value& cMunicipio, const Value& cEstado) {
  using namespace admin::catsat;
  return Value::Text(FirstRow(
      "catMunicipio.txt", {"clave", "descripcion", "estado"}, {"clave", "estado"},
      {Value::Text(AsText(cMunicipio)), Value::Text(Trimmed(cEstado))},
      [](const kit::XTextQuery& q) { return Caps(q.FieldGet("descripcion")); }, true));
}

Value SQLLOCALIDADLEE(const Value& cLocalidad, const Value& cEstado) {
  using namespace admin::catsat;
  return Value::Text(FirstRow(
      "catLocalidad.txt", {"clave", "descripcion", "estado"}, {"clave", "estado"},
      {Value::Text(AsText(cLocalidad)), Value::Text(Trimmed(cEstado))},
      [](const kit::XTextQuery& q) { return Caps(q.FieldGet("descripcion")); }, true));
}

// Answers three empty texts when no row matches. Only the state goes through Caps; municipio and
// localidad stay as read.
Value SQLCODPOSTALLEE(const Value& cCodigoPostal) {
  using namespace admin::catsat;
  std::vector<std::string> parts = {"", "", ""};
  Walk(Select("catCodigoPostal.txt", {"clave", "estado", "municipio", "localidad"}, {"clave"}),
       {Value::Text(AsText(cCodigoPostal))},
       [&](const kit::XTextQuery& q) {
         parts = {Caps(q.FieldGet("estado")), q.FieldGet("municipio"), q.FieldGet("localidad")};
         return false;
       },
       true);
  return ListValue(parts);
}

namespace admin {

// `text` wraps a std::string answer as a text Value for the registrations below.
void RegisterCatalogueLookups() {
  using namespace catsat;
  using helpers::FullOnly;
  using xbase::Call;
  auto text = [](std::string answer) { return Value::Text(std::move(answer)); };
  // With lClave the answer is "pais-" followed by the name; otherwise the name alone.
  FullOnly("SQLPAISLEE", 2, [text](Call& c) {
    const bool key = Flag(c.arg(1), false);
    c.result() = text(FirstRow("catPais.txt", {"pais", "nombre"}, {"pais"}, {Value::Text(Trimmed(c.arg(0)))},
                               [key](const kit::XTextQuery& q) {
                                 return (key ? q.FieldGet("pais") + "-" : std::string()) + Caps(q.FieldGet("nombre"));
                               }));
  });
  FullOnly("SQLIDPAISLEE", 1, [text](Call& c) {
    c.result() = text(FirstRow("catPais.txt", {"pais", "nombre"}, {"nombre"}, {Value::Text(Trimmed(c.arg(0)))},
                               [](const kit::XTextQuery& q) { return q.FieldGet("pais"); }));
  });
  FullOnly("SQLESTADOIDLEE", 1, [](Call& c) { c.result() = SQLESTADOIDLEE(c.arg(0)); });
  FullOnly("SQLESTADOLEE", 2, [](Call& c) { c.result() = SQLESTADOLEE(c.arg(0), c.arg(1)); });
  FullOnly("SQLMUNICIPIOLEE", 2, [](Call& c) { c.result() = SQLMUNICIPIOLEE(c.arg(0), c.arg(1)); });
  // The reverse look-ups of municipality and locality are silent and match the untrimmed text.
  FullOnly("SQLIDMUNICIPIOLEE", 1, [text](Call& c) {
    c.result() = text(FirstRow("catMunicipio.txt", {"clave", "descripcion"}, {"descripcion"},
                               {Value::Text(AsText(c.arg(0)))}, [](const kit::XTextQuery& q) { return q.FieldGet("clave"); },
                               true));
  });
  FullOnly("SQLLOCALIDADLEE", 2, [](Call& c) { c.result() = SQLLOCALIDADLEE(c.arg(0), c.arg(1)); });
  FullOnly("SQLIDLOCALIDADLEE", 1, [text](Call& c) {
    c.result() = text(FirstRow("catLocalidad.txt", {"clave", "descripcion"}, {"descripcion"},
                               {Value::Text(AsText(c.arg(0)))}, [](const kit::XTextQuery& q) { return q.FieldGet("clave"); },
                               true));
  });
  FullOnly("SQLIDCOLONIALEE", 1, [text](Call& c) {
    c.result() = text(FirstRow("catColonias.txt", {"colonia", "nombre"}, {"nombre"}, {Value::Text(Trimmed(c.arg(0)))},
                               [](const kit::XTextQuery& q) { return q.FieldGet("colonia"); }));
  });
  struct KeyLookup {
    const char* name;
    const char* file;
    const char* key;
    const char* description;
  };
  // Each entry registers a function of two arguments, the key and lClave, answered by
  // DescriptionOfKey with the " - " prefix.
  static const KeyLookup kKeyLookups[] = {
      {"SQLFOLFISTIPORELLEE", "catTipoRelacion.txt", "clave", "descripcion"},
      {"SQLUSOCFDILEE", "catUsoCFDi.txt", "clave", "descripcion"},
      {"SQLFORMAPAGOLEE", "catFormaPago.txt", "clave", "descripcion"},
      {"SQLMETODOPAGOLEE", "catMetodoPago.txt", "clave", "descripcion"},
      {"SQLUNIMEDIDALEE", "catUniMedida.txt", "clave", "nombre"},
      {"SQLPRODSERVICIOLEE", "catClaveProdServicio.txt", "claveprodserv", "descrip"},
  };
  for (const KeyLookup& lookup : kKeyLookups) {
    FullOnly(lookup.name, 2, [lookup, text](Call& c) {
      c.result() = text(DescriptionOfKey(lookup.file, lookup.key, lookup.description, c.arg(0), c.arg(1)));
    });
  }
  // A missing file answers "". A key with no matching row answers the key's own text, and the
  // description is not passed through Caps.
  FullOnly("SQLIMPUESTOLEE", 2, [text](Call& c) {
    if (!CatalogueExists("catImpuestos.txt")) {
      c.result() = text("");
      return;
    }
    bool found = false;
    const std::string key = AsText(c.arg(0));
    std::string answer = FirstRow("catImpuestos.txt", {"clave", "descripcion"}, {"clave"}, {c.arg(0)},
                                  [&](const kit::XTextQuery& q) {
                                    found = true;
                                    return (Flag(c.arg(1), false) ? key + " - " : std::string()) + q.FieldGet("descripcion");
                                  });
    c.result() = text(found ? answer : key);
  });
  FullOnly("SQLBANCOSLEE", 3, [text](Call& c) {
    if (!CatalogueExists("catBanco.txt")) {
      c.result() = text("");
      return;
    }
    // A non-nil second argument searches by the RFC column with that value; the " - " prefix still
    // uses the first argument's text.
    const bool by_rfc = !c.arg(1).is_nil();
    const std::string key = AsText(c.arg(0));
    c.result() = text(FirstRow("catBanco.txt", {"clave", "descripcion", "RFC"}, {by_rfc ? "RFC" : "clave"},
                               {by_rfc ? c.arg(1) : c.arg(0)}, [&](const kit::XTextQuery& q) {
                                 return (Flag(c.arg(2), false) ? key + " - " : std::string()) + q.FieldGet("descripcion");
                               }));
  });
  FullOnly("SQLFRACCIONARANCELARIALEE", 2, [text](Call& c) {
    // Only the customs fractions check validity dates.
    c.result() = text(KeyedDescription("catFraccionArancelaria.txt", "fraccionarancelaria", c.arg(0), c.arg(1), true));
  });
  FullOnly("SQLUNIDADADUANALEE", 2, [text](Call& c) {
    c.result() = text(KeyedDescription("catUnidadAduana.txt", "unidadmedida", c.arg(0), c.arg(1)));
  });
  FullOnly("SQLTIPOOPERACIONLEE", 2, [text](Call& c) {
    c.result() = text(KeyedDescription("catTipoOperacion.txt", "tipooperacion", c.arg(0), c.arg(1)));
  });
  FullOnly("SQLCODPOSTALLEE", 1, [](Call& c) { c.result() = SQLCODPOSTALLEE(c.arg(0)); });
  // ".txt" is always appended to the trimmed name, even when it already has a dot, unlike
  // SQLARRAY.
  FullOnly("SQLKEYHASH", 1, [](Call& c) { c.result() = KeyHash(Trimmed(c.arg(0)) + ".txt"); });
  FullOnly("SQLBANCOSHASH", 0, [](Call& c) { c.result() = KeyHash("catBanco.txt"); });
  FullOnly("SQLFORMAPAGOHASH", 0, [](Call& c) { c.result() = KeyHash("catFormaPago.txt"); });
  FullOnly("SQLARRAY", 5,
           [](Call& c) { c.result() = SQLARRAY(c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)); });
  // Leaves the result of the call untouched.
  FullOnly("CATSATINIT", 0, [](Call&) { CATSATINIT(); });
}

// Registers both the list functions and the look-up functions.
void RegisterCatalogueFunctions() {
  RegisterCatalogueLists();
  RegisterCatalogueLookups();
}

}  // namespace admin
