/*
 * Gives scripts a set of helper functions. Two map a status code to its 1-based place in a fixed
 * code string; another selects a radio menu item by status; another lists the active salesmen of
 * the Vendedor table; the rest return fixed or passed-through values, or do nothing.
 * RegisterHookFunctions binds each name to a lambda with its argument count and safety level.
 * VENDEDORESARRAY and STATUSRADIO are registered as full-only; the others are marked safe.
 */
#include "funds/hooks.h"

#include <memory>
#include <string>
#include <string_view>

#include "funds/concept_rules.h"
#include "helpers/vappdata.h"
#include "platform/kit/controls/x_radiomenu.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"

namespace {

using xbase::Value;

// The 1-based position of `value` in `codes` as At() finds it, 1 when it is not found there.
int PositionIn(const Value& value, std::string_view codes) {
  // The search is for a substring, so a text of several characters can match too. For example, "B"
  // in "ABS" gives 2, "BS" gives 2, and an unknown "X" gives 1, the same as the first code.
  if (!value.is_text() || value.text().empty()) return 1;
  const size_t found = codes.find(value.text());
  return found == std::string_view::npos ? 1 : int(found) + 1;
}

// Closes the dataset when the walk ends, however it ends.
struct CloseOnExit {
  std::shared_ptr<TDBFDataSet> dataset;
  // The caller checks that the table exists before building this, so the pointer is never null
  // here. The close runs on an early return and when an exception is thrown.
  ~CloseOnExit() { dataset->Close(); }
};

}  // namespace

// "A" gives 1, "C" gives 2 and "S" gives 3; anything else gives 1.
int DOCPOSSTATUS(const Value& code) { return PositionIn(code, "ACS"); }

int POSSTATUS(const Value& code) { return PositionIn(code, "ABS"); }

void STATUSRADIO(const Value& oSender, const Value& cStatus) {
  // Anything but an XRadioMenu object raises an argument error naming both arguments. Otherwise
  // the item at the status's position in "ABS" is selected: for example, "S" selects item 3.
  auto* radio = oSender.is_object() ? dynamic_cast<kit::XRadioMenu*>(&oSender.object()) : nullptr;
  if (radio == nullptr) {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argumento no v\xE1lido", "STATUSRADIO", {oSender, cStatus});
  }
  radio->Select(POSSTATUS(cStatus));
}

// Always an empty array.
Value ALMACENESARRAY() { return Value::NewArray(); }

Value VENDEDORESARRAY() {
  Value list = Value::NewArray();
  const Value salesman_mode = OptionalSetting("lUsuarioVendedor");
  // The list is empty unless lUsuarioVendedor is a logical true; any other value, or none, gives
  // the empty list.
  if (!(salesman_mode.is_logical() && salesman_mode.logical())) return list;
  std::shared_ptr<TDBFDataSet> table = VDBUSE(nullptr, "Vendedor", true, nullptr, true);
  if (!table || !table->lOpen()) {
    if (table) table->Close();
    xbase::Raise(xbase::ErrorCode::kOpen, "No se pudo abrir la tabla Vendedor", "VENDEDORESARRAY");
  }
  const CloseOnExit closer{table};
  // A blank entry comes first, then "key: name" for each row whose STATUS is exactly "A". The key
  // is kept as stored, and the name is trimmed on the right.
  list.array().push_back(Value::Text(""));
  kit::XDataSet& rows = table->engine();
  for (rows.GoTop(); !rows.Eof(); rows.Skip(1)) {
    const Value status = rows.FieldGet("STATUS");
    if (!status.is_text() || status.text() != "A") continue;
    const Value key = rows.FieldGet("CLAVE");
    const Value name = rows.FieldGet("NOMBRE");
    list.array().push_back(Value::Text((key.is_text() ? key.text() : std::string()) + ": " +
                                       std::string(xbase::TrimRightBlanks(name.is_text() ? name.text() : std::string()))));
  }
  return list;
}

// Returns its first argument unchanged; the registration accepts three arguments but ignores the
// other two.
Value VDIRORGANIZA(const Value& cRoot) { return cRoot; }

namespace funds {

void RegisterHookFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("DOCPOSSTATUS", 1, Safety::kSafe,
                          [](Call& call) { call.result() = Value::Integer(DOCPOSSTATUS(call.arg(0))); });
  xbase::RegisterFunction("POSSTATUS", 1, Safety::kSafe,
                          [](Call& call) { call.result() = Value::Integer(POSSTATUS(call.arg(0))); });
  xbase::RegisterFunction("STATUSRADIO", 2, Safety::kFullOnly,
                          [](Call& call) { STATUSRADIO(call.arg(0), call.arg(1)); });
  xbase::RegisterFunction("ALMACENESARRAY", 0, Safety::kSafe, [](Call& call) { call.result() = ALMACENESARRAY(); });
  xbase::RegisterFunction("VENDEDORESARRAY", 0, Safety::kFullOnly,
                          [](Call& call) { call.result() = VENDEDORESARRAY(); });
  xbase::RegisterFunction("VDIRORGANIZA", 3, Safety::kSafe,
                          [](Call& call) { call.result() = VDIRORGANIZA(call.arg(0)); });
  // Does nothing, so the call keeps whatever result it started with.
  xbase::RegisterFunction("DATALMACEN", 4, Safety::kSafe, [](Call&) {});
  // BUSCACONCEPTO receives only the first three of its four arguments.
  xbase::RegisterFunction("BUSCACONCEPTO", 4, Safety::kSafe, [](Call& call) {
    call.result() = BUSCACONCEPTO(call.arg(0), call.arg(1), call.arg(2));
  });
}

}  // namespace funds
