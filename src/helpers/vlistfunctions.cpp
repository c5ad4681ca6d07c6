// Registration of the array, list, miscellaneous, run-time, encoding and cipher helpers.

#include "helpers/vfilefunctions.h"

#include <functional>

#include "helpers/vblockcipher.h"
#include "helpers/vencodings.h"
#include "helpers/vencrypt.h"
#include "helpers/vfunction_args.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsarray.h"
#include "helpers/vtoolsruntime.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/registry.h"

namespace helpers {
namespace {

using xbase::Call;
using xbase::Safety;
using xbase::Value;

// A short name over a function of the run time: same arity, same by-reference parameters, and
// in the safe registry exactly when the run time's function is.
void Forward(std::string_view name, std::string_view target) {
  const xbase::FunctionEntry* entry = xbase::FullRegistry().Find(target);
  if (entry == nullptr) return;
  const Safety safety = xbase::SafeRegistry().Has(target) ? Safety::kSafe : Safety::kFullOnly;
  xbase::RegisterFunction(name, entry->arity, safety, entry->function, entry->by_reference);
}

Value ListInteger(int64_t number) { return Value::Integer(number); }

// An array argument, or an empty one for nil (raises for another type).
xbase::Array& ArrayOrEmpty(const Call& call, size_t index, xbase::Array& empty) {
  return call.arg(index).is_nil() ? empty : call.ArrayArg(index);
}

// A function that works with the registry it is called from: the safe registry's entry with the
// safe registry, the full registry's entry with the full one.
void PerRegistry(std::string_view name, int arity, const std::function<void(Call&, const xbase::Registry*)>& body) {
  for (const xbase::Registry* registry : {&xbase::SafeRegistry(), &xbase::FullRegistry()}) {
    const Safety safety = registry == &xbase::SafeRegistry() ? Safety::kSafe : Safety::kFullOnly;
    xbase::RegisterFunction(name, arity, safety, [body, registry](Call& call) { body(call, registry); });
  }
}

void RegisterArrays() {
  PerRegistry("VLIST2BLOCKARRAY", 2, [](Call& call, const xbase::Registry* registry) {
    call.result() = VLIST2BLOCKARRAY(TextArg(call, 0), TextArg(call, 1, ";"), registry);
  });
  PerRegistry("VARRAY2BLOCKARRAY", 2, [](Call& call, const xbase::Registry* registry) {
    xbase::Array empty;
    call.result() = VARRAY2BLOCKARRAY(ArrayOrEmpty(call, 0, empty), TextArg(call, 1), registry);
  });
  Safe("VARRAY2LIST", 2, [](Call& call) {
    xbase::Array empty;
    call.result() = TextResult(VARRAY2LIST(ArrayOrEmpty(call, 0, empty), TextArg(call, 1, " ")));
  });
  Safe("VAAPPEND", 2, [](Call& call) { call.result() = ListInteger(VAAPPEND(call.ArrayArg(0), call.arg(1))); }, 1u);
  Safe("VARRAYUNIQUE", 1, [](Call& call) { call.result() = VARRAYUNIQUE(call.ArrayArg(0)); });
  Safe("VAINSERT", 3, [](Call& call) {
    Value inserted = Value::NewArray();
    inserted.array() = VAINSERT(call.ArrayArg(0), call.arg(1), IntArg(call, 2, 1));
    Value copy = Value::NewArray();
    copy.array() = inserted.array();
    call.ref(0) = inserted;
    call.result() = copy;
  }, 1u);
  Safe("VAASSIGN", 3, [](Call& call) {
    VAASSIGN(call.ArrayArg(0), IntArg(call, 1, 0), call.arg(2));
    call.result() = call.arg(0);
  });
  Safe("VAGET", 2, [](Call& call) { call.result() = VAGET(call.ArrayArg(0), call.arg(1)); });
  Safe("VADELETE", 2, [](Call& call) {
    VADELETE(call.ArrayArg(0), call.arg(1));
    call.result() = call.arg(0);
  });
  Safe("VADEL", 2, [](Call& call) {
    VADEL(call.ArrayArg(0), IntArg(call, 1, 1));
    call.result() = call.arg(0);
  });
  Safe("VAMAX", 1, [](Call& call) { call.result() = VAMAX(call.ArrayArg(0)); });
  Safe("VACOUNT", 3, [](Call& call) { call.result() = ListInteger(VACOUNT(call.ArrayArg(0), call.arg(1), IntArg(call, 2, 1))); });
  Safe("VSTACK", 2, [](Call& call) { call.result() = VSTACK(IntArg(call, 0, 0), call.arg(1)); });
  Safe("VPUSH", 1, [](Call& call) { call.result() = VPUSH(call.arg(0)); });
  Safe("VPOP", 0, [](Call& call) { call.result() = VPOP(); });
}

void RegisterMiscellany() {
  Safe("VVALEMPTY", 1, [](Call& call) { call.result() = VVALEMPTY(call.arg(0)); });
  Safe("VPATHOK", 1, [](Call& call) { call.result() = TextResult(VPATHOK(TextArg(call, 0))); });
  FullOnly("VFINDFILE", 2, [](Call& call) { call.result() = VFINDFILE(TextArg(call, 0), TextArg(call, 1)); });
  Safe("VLOGICCHECK", 2, [](Call& call) { call.result() = ListInteger(VLOGICCHECK(call.arg(0), IntArg(call, 1, 1))); });
  Safe("VCOLOR", 2, [](Call& call) { call.result() = VCOLOR(TextArg(call, 0), IntArg(call, 1, 0)); });
  PerRegistry("ISLINKED", 1, [](Call& call, const xbase::Registry* registry) {
    call.result() = Value::Logical(ISLINKED(TextArg(call, 0), *registry));
  });
  FullOnly("__KEYBOARD", 1, [](Call& call) { TypeIntoFocusedEdit(call.arg(0)); });
}

void RegisterRuntime() {
  Safe("VAT", 4, [](Call& call) {
    const std::optional<int> end = OptionalIntArg(call, 3);
    call.result() = ListInteger(VAT(TextArg(call, 0), TextArg(call, 1), IntArg(call, 2, 1),
                            end ? std::optional<int64_t>(*end) : std::nullopt));
  });
  Safe("VIN", 3, [](Call& call) {
    const int64_t position = VIN(call.arg(0), call.arg(1));
    if (call.count() > 2) call.ref(2) = ListInteger(position);
    call.result() = Value::Logical(position > 0);
  }, 1u << 2);
  Safe("NUMTOHEX", 2, [](Call& call) {
    const std::optional<int> length = OptionalIntArg(call, 1);
    call.result() = TextResult(NUMTOHEX(call.NumberOr(0, 0), length ? std::optional<int64_t>(*length) : std::nullopt));
  });
  Safe("HEXTONUM", 1, [](Call& call) { call.result() = Value::Number(HEXTONUM(TextArg(call, 0))); });
  Safe("__STRTOKEN", 3, [](Call& call) {
    const std::optional<std::string_view> delimiter =
        call.arg(2).is_nil() ? std::nullopt : std::optional<std::string_view>(TextArg(call, 2));
    call.result() = TextResult(StrToken(TextArg(call, 0), IntArg(call, 1, 1), delimiter));
  });
  constexpr std::pair<std::string_view, std::string_view> kWrappers[] = {
      {"HGETPOS", "HB_HPos"},     {"HGETKEYS", "HB_HKeys"},     {"HGETVALUES", "HB_HValues"},
      {"HEVAL", "HB_HEval"},      {"HCLONE", "HB_HClone"},      {"HDEL", "HB_HDel"},
      {"HGETPAIRAT", "HB_HPairAt"}, {"DATETIME", "HB_DateTime"}, {"HOUR", "HB_Hour"},
      {"MINUTE", "HB_Minute"},    {"STOT", "HB_StoT"},
      {"TTOC", "HB_TtoC"},        {"CTOT", "HB_CtoT"},
  };
  for (const auto& [name, target] : kWrappers) Forward(name, target);
  // Fourteen digits, year to second (the run time's own form adds the milliseconds).
  Safe("TTOS", 1, [](Call& call) {
    const Value& moment = call.arg(0);
    if (!moment.is_timestamp()) call.ArgumentError();
    call.result() = TextResult(xbase::TimestampToKey(moment.timestamp()).substr(0, 14));
  });
}

void RegisterEncodings() {
  Safe("VSTRISUTF8", 2, [](Call& call) { call.result() = ListInteger(VSTRISUTF8(TextArg(call, 0), IntArg(call, 1, 0))); });
  Safe("VASC2UTF8", 1, [](Call& call) { call.result() = TextResult(VASC2UTF8(TextArg(call, 0))); });
  Safe("VSTR2UTF8", 1, [](Call& call) { call.result() = TextResult(VSTR2UTF8(TextArg(call, 0))); });
  Safe("VUTF8TOASC", 2, [](Call& call) {
    int64_t position = call.count() > 1 && call.arg(1).is_number() ? int64_t(call.arg(1).number()) : 0;
    call.result() = TextResult(VUTF8TOASC(TextArg(call, 0), position));
    if (call.count() > 1) call.ref(1) = ListInteger(position);
  }, 1u << 1);
  Safe("VUTF8TOSTR", 1, [](Call& call) { call.result() = TextResult(VUTF8TOSTR(TextArg(call, 0))); });
  Safe("JAVA2UTF8", 1, [](Call& call) { call.result() = TextResult(JAVA2UTF8(TextArg(call, 0))); });
  Safe("VSTRISSCAPED", 1, [](Call& call) { call.result() = Value::Logical(VSTRISSCAPED(TextArg(call, 0))); });
  Safe("VSCAPEDTOSTRING", 1, [](Call& call) { call.result() = TextResult(VSCAPEDTOSTRING(TextArg(call, 0))); });
  Safe("VSTR2BASE64", 1, [](Call& call) { call.result() = TextResult(VSTR2BASE64(TextArg(call, 0))); });
  Safe("VBASE64TOSTR", 1, [](Call& call) { call.result() = TextResult(VBASE64TOSTR(TextArg(call, 0))); });
  Safe("XMLVALID", 1, [](Call& call) { call.result() = TextResult(XMLVALID(TextArg(call, 0))); });
  Safe("X509TOSTRDATETIME", 1, [](Call& call) { call.result() = TextResult(X509TOSTRDATETIME(TextArg(call, 0))); });
  Safe("NEWNODE", 3, [](Call& call) {
    call.result() = Value::FromObject(NEWNODE(TextArg(call, 0), call.arg(1), call.arg(2)));
  });
}

void RegisterCiphers() {
  FullOnly("ENCRYPT", 2, [](Call& call) { call.result() = ENCRYPT(call.arg(0), call.arg(1)); });
  FullOnly("DECRYPT", 2, [](Call& call) { call.result() = DECRYPT(call.arg(0), call.arg(1)); });
  FullOnly("VBLOCKENCIPHER", 2, [](Call& call) {
    call.result() = TextResult(BlockEncipher(TextArg(call, 0), TextArg(call, 1)));
  });
  FullOnly("VBLOCKDECIPHER", 2, [](Call& call) {
    call.result() = TextResult(BlockDecipher(TextArg(call, 0), TextArg(call, 1)));
  });
}

}  // namespace

void RegisterListAndTextFunctions() {
  RegisterArrays();
  RegisterMiscellany();
  RegisterRuntime();
  RegisterEncodings();
  RegisterCiphers();
}

}  // namespace helpers

void RegisterFileFunctions() {
  helpers::RegisterListAndTextFunctions();
  helpers::RegisterDiskFunctions();
}
