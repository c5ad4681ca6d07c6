// The catalogue functions that answer lists for combo boxes.

#include <algorithm>
#include <string>
#include <vector>

#include "admin/catsat.h"
#include "admin/catsat_query.h"
#include "helpers/vappdata.h"
#include "helpers/vfunction_args.h"
#include "platform/kit/data/csv_table.h"
#include "platform/xbase/registry.h"

namespace admin::catsat {
namespace {

using xbase::Value;

// Three blanks: the first entry of the lists when the blank flag holds.
constexpr const char* kBlankEntry = "   ";
// "Sí" in code page 1252: the mark of the columns moral and fisica.
constexpr const char* kYes = "S\xED";

// Keys and names of the functions that answer both.
struct KeysAndNames {
  // With split, keys and names grow together, so index i of one matches index i of the other;
  // without split, keys keeps only its blank entry (or nothing) while names grows.
  std::vector<std::string> keys;
  std::vector<std::string> names;

  // The blank goes into both lists at once, so that pairing by index holds from index 0.
  KeysAndNames(bool blank) {
    if (blank) {
      keys.push_back(kBlankEntry);
      names.push_back(kBlankEntry);
    }
  }
  // `combined` is built by the caller even when split discards it. Example for country "MEX" named
  // MEXICO: split adds "MEX" to keys and "MEXICO" to names; without split and with lClave, "MEX:
  // MEXICO" goes to names only.
  void Add(bool split, const std::string& key, const std::string& name, const std::string& combined) {
    if (split) {
      keys.push_back(key);
      names.push_back(name);
    } else {
      names.push_back(combined);
    }
  }
  // The answer is always a two-element array, keys first, then names, even when both are empty or
  // hold only the blank.
  Value Answer() const {
    Value pair = Value::NewArray();
    pair.array().push_back(ListValue(keys));
    pair.array().push_back(ListValue(names));
    return pair;
  }
};

// The start of the functions that answer a single list, as opposed to KeysAndNames, which answers
// two.
std::vector<std::string> BlankFirst(bool blank) {
  return blank ? std::vector<std::string>{kBlankEntry} : std::vector<std::string>{};
}

// A list of one entry per row: [key + separator] + the description (upper-cased while Caps Lock
// is on), from `file`, rows limited by `equal` = `params`, valid rows only when `dated` names the
// start and end columns.
struct ListSpec {
  const char* file;
  const char* key;
  const char* description;
  const char* separator;
  // Columns compared for equality in the select, matched with the parameters handed to KeyedList
  // in the same order.
  std::vector<std::string> equal = {};
  const char* start = nullptr;  // validity columns, or none
  // Only `start` is tested for null, so `end` must be set whenever `start` is.
  const char* end = nullptr;
};

// Example: key "01", separator ": " and a description, with with_key set, gives "01: " followed by
// the description; without with_key, only the description. The blank entry, when asked for, comes
// before every row.
Value KeyedList(const ListSpec& spec, std::vector<Value> params, bool blank, bool with_key) {
  std::vector<std::string> items = BlankFirst(blank);
  std::vector<std::string> columns = {spec.key, spec.description};
  // The validity columns are read only for a dated spec, so only then are they selected.
  if (spec.start != nullptr) {
    columns.push_back(spec.start);
    columns.push_back(spec.end);
  }
  Walk(Select(spec.file, columns, spec.equal), std::move(params), [&](const kit::XTextQuery& q) {
    // A row outside its validity is skipped, but the walk goes on to the next row.
    if (spec.start != nullptr && !ValidOnWorkingDay(q.FieldGet(spec.start), q.FieldGet(spec.end))) return true;
    items.push_back((with_key ? q.FieldGet(spec.key) + spec.separator : std::string()) +
                    Caps(q.FieldGet(spec.description)));
    return true;
  });
  return ListValue(items);
}

// The uses of an invoice for the person type of a tax id.
Value UsesFor(const char* file, const Value& cRFC) {
  // No blank entry here, whatever the caller passes.
  std::vector<std::string> items;
  const char* column = IsLegalEntity(cRFC) ? "moral" : "fisica";
  // Only rows whose column for the person type holds the "Sí" mark are listed, each as key, "-"
  // and description.
  Walk(Select(file, {"clave", "descripcion", column}, {column}), {Value::Text(kYes)}, [&](const kit::XTextQuery& q) {
    items.push_back(q.FieldGet("clave") + "-" + Caps(q.FieldGet("descripcion")));
    return true;
  });
  return ListValue(items);
}

// The person type comes from the length of the trimmed id: 12 characters reads the moral column
// and 13 the fisica column. Any other length, or a value that is not text, answers an empty list
// without reading the file. Unlike UsesFor, descriptions keep their case from the file.
Value SQLREGIMENFISCALCARGA(const Value& cRFC) {
  std::vector<std::string> items;
  const size_t length = cRFC.is_text() ? Trimmed(cRFC).size() : 0;
  if (length != 12 && length != 13) return ListValue(items);
  const char* column = length == 12 ? "moral" : "fisica";
  Walk(Select("catRegimenFiscal.txt", {"clave", "descripcion", column}, {column}), {Value::Text(kYes)},
       [&](const kit::XTextQuery& q) {
         items.push_back(q.FieldGet("clave") + "-" + q.FieldGet("descripcion"));
         return true;
       });
  return ListValue(items);
}

// Any non-nil l99, even .F., limits the list to the row with key "99".
Value SQLFORMAPAGOCARGA(const Value& lBlank, const Value& l99) {
  std::vector<std::string> items = BlankFirst(Flag(lBlank, true));
  const bool only_99 = !l99.is_nil();
  std::vector<Value> params;
  if (only_99) params.push_back(Value::Text("99"));
  Walk(Select("catFormaPago.txt", {"clave", "descripcion"}, only_99 ? std::vector<std::string>{"clave"}
                                                                     : std::vector<std::string>{}),
       std::move(params), [&](const kit::XTextQuery& q) {
         // A row whose key is no number is skipped alone.
         if (const auto key = ZeroFilled(q.FieldGet("clave"), 2)) items.push_back(*key + ": " + Caps(q.FieldGet("descripcion")));
         // Keys are zero-filled to two places, so a key read as "1" shows as "01: ".
         return true;
       });
  // The "NA" entry is added last, and only when the setting is text exactly equal to "CFDV3.2".
  const Value version = OptionalSetting("CFD_VersionXML");
  if (version.is_text() && version.text() == "CFDV3.2") items.push_back(std::string("NA: ") + Caps("No Aplica"));
  return ListValue(items);
}

// Keys are zero-filled to three places. A key that is not a number is kept as read rather than
// skipped, unlike the payment forms.
Value SQLBANCOCARGA(const Value& lBlank) {
  std::vector<std::string> items = BlankFirst(Flag(lBlank, true));
  Walk(Select("catBanco.txt", {"clave", "descripcion"}), {}, [&](const kit::XTextQuery& q) {
    const std::string& key = q.FieldGet("clave");
    items.push_back(ZeroFilled(key, 3).value_or(key) + ": " + Caps(q.FieldGet("descripcion")));
    return true;
  });
  return ListValue(items);
}

Value SQLIMPUESTOCARGA(const Value& lBlank, const Value& cData) {
  std::vector<std::string> items = BlankFirst(Flag(lBlank, true));
  // When the file is missing, the answer is the blank entry, or an empty list, with no error.
  if (!CatalogueExists("catImpuestos.txt")) return ListValue(items);
  const std::string data = cData.is_text() ? cData.text() : "todos";
  const bool key_only = kit::SameTextIgnoringCase(data, "cl");
  const bool name_only = kit::SameTextIgnoringCase(data, "des");
  if (!key_only && !name_only && !kit::SameTextIgnoringCase(data, "todos")) return ListValue(items);
  Walk(Select("catImpuestos.txt", {"clave", "descripcion"}), {}, [&](const kit::XTextQuery& q) {
    if (key_only) items.push_back(q.FieldGet("clave"));
    else if (name_only) items.push_back(Caps(q.FieldGet("descripcion")));
    else items.push_back(q.FieldGet("clave") + ": " + Caps(q.FieldGet("descripcion")));
    return true;
  });
  return ListValue(items);
}

// When aClaves is an array, only the keys it lists are kept, so an empty array keeps no row. Any
// other value of aClaves keeps every valid row.
Value SQLTIPORELACIONCARGA(const Value& lBlank, const Value& aClaves) {
  std::vector<std::string> items = BlankFirst(Flag(lBlank, true));
  std::vector<std::string> wanted;
  if (aClaves.is_array()) {
    // Wanted keys are trimmed, but keys read from the file are compared as read.
    for (const Value& key : aClaves.array()) wanted.push_back(Trimmed(key));
  }
  Walk(Select("catTipoRelacion.txt", {"clave", "descripcion", "fini", "ffin"}), {}, [&](const kit::XTextQuery& q) {
    if (!ValidOnWorkingDay(q.FieldGet("fini"), q.FieldGet("ffin"))) return true;
    const std::string& key = q.FieldGet("clave");
    if (aClaves.is_array() && std::find(wanted.begin(), wanted.end(), key) == wanted.end()) return true;
    items.push_back(key + ": " + Caps(q.FieldGet("descripcion")));
    return true;
  });
  return ListValue(items);
}

// The blank flag defaults to false here, and the entry it adds is an empty text rather than three
// blanks.
Value SQLPTIPOCADENAPAGOLEE(const Value& lBlank) {
  std::vector<std::string> items;
  if (Flag(lBlank, false)) items.push_back("");
  Walk(Select("catPTipoCadenaPago.txt", {"tipocadena", "descripcion"}), {}, [&](const kit::XTextQuery& q) {
    items.push_back(q.FieldGet("tipocadena") + ": " + Caps(q.FieldGet("descripcion")));
    return true;
  });
  return ListValue(items);
}

}  // namespace
}  // namespace admin::catsat

using xbase::Value;

// The "nombre" column is selected, but the names come from "descripcion". The key and ": " are
// prefixed only in the combined entry, and only with lClave.
Value SQLPAISCARGA(const Value& lBlank, const Value& lClave, const Value& lSplit) {
  using namespace admin::catsat;
  KeysAndNames answer(Flag(lBlank, true));
  const bool split = Flag(lSplit, false), with_key = Flag(lClave, false);
  Walk(Select("catPais.txt", {"pais", "nombre", "descripcion"}), {}, [&](const kit::XTextQuery& q) {
    const std::string name = Caps(q.FieldGet("descripcion"));
    answer.Add(split, q.FieldGet("pais"), name, (with_key ? q.FieldGet("pais") + ": " : std::string()) + name);
    return true;
  });
  return answer.Answer();
}

// Only the states of country "MEX" are read. The combined entry always carries "estado-" in front.
Value SQLESTADOCARGA(const Value& lBlank, const Value& lSplit) {
  using namespace admin::catsat;
  KeysAndNames answer(Flag(lBlank, true));
  const bool split = Flag(lSplit, false);
  Walk(Select("catEstados.txt", {"estado", "nombre", "pais"}, {"pais"}), {Value::Text("MEX")},
       [&](const kit::XTextQuery& q) {
         const std::string name = Caps(q.FieldGet("nombre"));
         answer.Add(split, q.FieldGet("estado"), name, q.FieldGet("estado") + "-" + name);
         return true;
       });
  return answer.Answer();
}

// Filtered on the trimmed state key; the combined entry always carries the municipality key and
// "-".
Value SQLMUNICIPIOCARGA(const Value& cEstado, const Value& lBlank, const Value& lSplit) {
  using namespace admin::catsat;
  KeysAndNames answer(Flag(lBlank, true));
  const bool split = Flag(lSplit, false);
  Walk(Select("catMunicipio.txt", {"clave", "descripcion", "estado"}, {"estado"}), {Value::Text(Trimmed(cEstado))},
       [&](const kit::XTextQuery& q) {
         const std::string name = Caps(q.FieldGet("descripcion"));
         answer.Add(split, q.FieldGet("clave"), name, q.FieldGet("clave") + "-" + name);
         return true;
       });
  return answer.Answer();
}

// Unlike municipalities, the key and "-" are prefixed only when lClave holds.
Value SQLLOCALIDADCARGA(const Value& cEstado, const Value& lBlank, const Value& lClave, const Value& lSplit) {
  using namespace admin::catsat;
  KeysAndNames answer(Flag(lBlank, true));
  const bool split = Flag(lSplit, false), with_key = Flag(lClave, false);
  Walk(Select("catLocalidad.txt", {"clave", "descripcion", "estado"}, {"estado"}), {Value::Text(Trimmed(cEstado))},
       [&](const kit::XTextQuery& q) {
         const std::string name = Caps(q.FieldGet("descripcion"));
         answer.Add(split, q.FieldGet("clave"), name, (with_key ? q.FieldGet("clave") + "-" : std::string()) + name);
         return true;
       });
  return answer.Answer();
}

// The colonias of one postal code, trimmed before the select.
Value SQLCOLONIACARGA(const Value& cCP, const Value& lBlank, const Value& lClave, const Value& lSplit) {
  using namespace admin::catsat;
  KeysAndNames answer(Flag(lBlank, true));
  const bool split = Flag(lSplit, false), with_key = Flag(lClave, false);
  Walk(Select("catColonias.txt", {"colonia", "nombre", "codpostal"}, {"codpostal"}), {Value::Text(Trimmed(cCP))},
       [&](const kit::XTextQuery& q) {
         const std::string name = Caps(q.FieldGet("nombre"));
         answer.Add(split, q.FieldGet("colonia"), name, (with_key ? q.FieldGet("colonia") + "-" : std::string()) + name);
         return true;
       });
  return answer.Answer();
}

namespace admin {

// The xBase argument order is not always the C++ one. For the KeyedList functions of two
// arguments, arg 0 is lClave and arg 1 is lBlank; the customs units take the key first, then
// lClave, then lBlank.
void RegisterCatalogueLists() {
  using namespace catsat;
  using helpers::FullOnly;
  using xbase::Call;
  FullOnly("SQLPAISCARGA", 3, [](Call& c) { c.result() = SQLPAISCARGA(c.arg(0), c.arg(1), c.arg(2)); });
  FullOnly("SQLESTADOCARGA", 2, [](Call& c) { c.result() = SQLESTADOCARGA(c.arg(0), c.arg(1)); });
  FullOnly("SQLMUNICIPIOCARGA", 3, [](Call& c) { c.result() = SQLMUNICIPIOCARGA(c.arg(0), c.arg(1), c.arg(2)); });
  FullOnly("SQLLOCALIDADCARGA", 4,
           [](Call& c) { c.result() = SQLLOCALIDADCARGA(c.arg(0), c.arg(1), c.arg(2), c.arg(3)); });
  FullOnly("SQLCOLONIACARGA", 4, [](Call& c) { c.result() = SQLCOLONIACARGA(c.arg(0), c.arg(1), c.arg(2), c.arg(3)); });
  // The two use catalogues share UsesFor and differ only by file.
  FullOnly("SQLUSOCFDICARGA", 1, [](Call& c) { c.result() = UsesFor("catUsoCFDi.txt", c.arg(0)); });
  FullOnly("SQLUSOCFDICARGA40", 1, [](Call& c) { c.result() = UsesFor("catUsoCFDi40.txt", c.arg(0)); });
  FullOnly("SQLREGIMENFISCALCARGA", 1, [](Call& c) { c.result() = SQLREGIMENFISCALCARGA(c.arg(0)); });
  FullOnly("SQLMETODOPAGOCARGA", 1, [](Call& c) {
    // Payment methods always carry their key; only the blank flag comes from the caller.
    c.result() = KeyedList({"catMetodoPago.txt", "clave", "descripcion", ": "}, {}, Flag(c.arg(0), true), true);
  });
  FullOnly("SQLFORMAPAGOCARGA", 2, [](Call& c) { c.result() = SQLFORMAPAGOCARGA(c.arg(0), c.arg(1)); });
  FullOnly("SQLBANCOCARGA", 1, [](Call& c) { c.result() = SQLBANCOCARGA(c.arg(0)); });
  FullOnly("SQLIMPUESTOCARGA", 2, [](Call& c) { c.result() = SQLIMPUESTOCARGA(c.arg(0), c.arg(1)); });
  FullOnly("SQLTIPORELACIONCARGA", 2, [](Call& c) { c.result() = SQLTIPORELACIONCARGA(c.arg(0), c.arg(1)); });
  FullOnly("SQLFRACCIONARANCELARIACARGA", 2, [](Call& c) {
    const ListSpec spec{"catFraccionArancelaria.txt", "fraccionarancelaria", "descripcion", ": ", {}, "finicio", "ffin"};
    c.result() = KeyedList(spec, {}, Flag(c.arg(1), true), Flag(c.arg(0), false));
  });
  FullOnly("SQLMOTIVOTRASLADOCARGA", 2, [](Call& c) {
    c.result() = KeyedList({"catMotivoTraslado.txt", "motivotraslado", "descripcion", ": "}, {}, Flag(c.arg(1), true),
                           Flag(c.arg(0), false));
  });
  FullOnly("SQLUNIDADADUANACARGA", 3, [](Call& c) {
    c.result() = KeyedList({"catUnidadAduana.txt", "unidadmedida", "descripcion", ": ", {"unidadmedida"}},
                           {Value::Text(Trimmed(c.arg(0)))}, Flag(c.arg(2), true), Flag(c.arg(1), false));
  });
  FullOnly("SQLTIPOOPERACIONCARGA", 2, [](Call& c) {
    c.result() = KeyedList({"catTipoOperacion.txt", "tipooperacion", "descripcion", ": "}, {}, Flag(c.arg(1), true),
                           Flag(c.arg(0), false));
  });
  FullOnly("SQLINCOTERMCARGA", 2, [](Call& c) {
    const ListSpec spec{"catInCoTerm.txt", "incoterm", "descripcion", ": ", {}, "finicio", "ffin"};
    c.result() = KeyedList(spec, {}, Flag(c.arg(1), true), Flag(c.arg(0), false));
  });
  // Despite its name, it answers a list: the valid rows of the trimmed incoterm, plus the blank
  // when asked for.
  FullOnly("SQLINCOTERMLEE", 3, [](Call& c) {
    const ListSpec spec{"catInCoTerm.txt", "incoterm", "descripcion", ": ", {"incoterm"}, "finicio", "ffin"};
    c.result() = KeyedList(spec, {Value::Text(Trimmed(c.arg(0)))}, Flag(c.arg(2), true), Flag(c.arg(1), false));
  });
  FullOnly("SQLCLAVEPEDIMENTOCARGA", 2, [](Call& c) {
    c.result() = KeyedList({"catClavePedimento.txt", "clavepedimento", "descripcion", ": "}, {}, Flag(c.arg(1), true),
                           Flag(c.arg(0), false));
  });
  FullOnly("SQLPTIPOCADENAPAGOLEE", 1, [](Call& c) { c.result() = SQLPTIPOCADENAPAGOLEE(c.arg(0)); });
}

}  // namespace admin
