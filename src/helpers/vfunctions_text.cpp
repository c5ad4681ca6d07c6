#include "helpers/vfunctions.h"

#include "helpers/vbase64.h"
#include "helpers/vfunction_args.h"
#include "helpers/vregex.h"
#include "helpers/vstrtohasharray.h"
#include "helpers/vtoolsarray_lists.h"
#include "helpers/vtoolsstring.h"
#include "helpers/vtoolsstring_utils.h"

namespace helpers {
namespace {

using xbase::Call;
using xbase::Safety;
using xbase::Value;

void AddTextFunction(std::string_view name, int arity, xbase::Function function) {
  xbase::RegisterFunction(name, arity, Safety::kSafe, std::move(function));
}

Value ListToArray(const std::vector<std::string>& pieces) {
  Value array = Value::NewArray();
  for (const std::string& piece : pieces) array.array().push_back(Value::Text(piece));
  return array;
}

}  // namespace

void RegisterTextFunctions() {
  AddTextFunction("VSTR", 5, [](Call& call) {
    call.result() = TextResult(VSTR(call.arg(0), OptionalIntArg(call, 1), OptionalIntArg(call, 2),
                                    BoolArg(call, 3, false), BoolArg(call, 4, false)));
  });
  AddTextFunction("VTRANSFORM", 2, [](Call& call) { call.result() = VTRANSFORM(call.arg(0), TextArg(call, 1)); });
  AddTextFunction("VPICSCRLLNUM", 2, [](Call& call) {
    call.result() = Value::Integer(VPICSCRLLNUM(TextArg(call, 0), TextArg(call, 1)));
  });
  AddTextFunction("VTOKEN", 4, [](Call& call) {
    call.result() = TextResult(VTOKEN(TextArg(call, 0), TextArg(call, 1, ";"), IntArg(call, 2, 1), BoolArg(call, 3, false)));
  });
  AddTextFunction("VNUMTOKEN", 2, [](Call& call) {
    call.result() = Value::Integer(VNUMTOKEN(TextArg(call, 0), TextArg(call, 1, ";")));
  });
  AddTextFunction("VFILLZERO", 4, [](Call& call) {
    const int width = IntArg(call, 1, 0);
    call.result() = TextResult(VFILLZERO(call.arg(0), width, call.NumberOr(2, 0), TextArg(call, 3, "0")));
  });
  AddTextFunction("VSTRDELIMITED", 4, [](Call& call) {
    call.result() = TextResult(VSTRDELIMITED(TextArg(call, 0), TextArg(call, 1), TextArg(call, 2), BoolArg(call, 3, true)));
  });
  AddTextFunction("VSTRDELDELIMITED", 3, [](Call& call) {
    call.result() = TextResult(VSTRDELDELIMITED(TextArg(call, 0), TextArg(call, 1), TextArg(call, 2)));
  });
  AddTextFunction("VSTRTRANDELIMITED", 4, [](Call& call) {
    call.result() = TextResult(VSTRTRANDELIMITED(TextArg(call, 0), TextArg(call, 1), TextArg(call, 2), TextArg(call, 3)));
  });

  AddTextFunction("VSTRTRAN", 3, [](Call& call) {
    call.result() = TextResult(VSTRTRAN(TextArg(call, 0), TextArg(call, 1), TextArg(call, 2)));
  });
  AddTextFunction("VVAL", 1, [](Call& call) { call.result() = VVAL(TextArg(call, 0)); });
  AddTextFunction("VLEN", 1, [](Call& call) { call.result() = Value::Integer(VLEN(call.arg(0))); });
  AddTextFunction("VRZERO", 1, [](Call& call) { call.result() = TextResult(VRZERO(TextArg(call, 0))); });
  AddTextFunction("VSTRRANDOM", 1, [](Call& call) { call.result() = TextResult(VSTRRANDOM(IntArg(call, 0, 1))); });
  AddTextFunction("VSTR2ASCII", 1, [](Call& call) { call.result() = TextResult(VSTR2ASCII(TextArg(call, 0))); });
  AddTextFunction("VISCHAR", 1, [](Call& call) { call.result() = Value::Logical(VISCHAR(TextArg(call, 0))); });
  AddTextFunction("VSTRNORIGHT", 2, [](Call& call) {
    call.result() = TextResult(VSTRNORIGHT(TextArg(call, 0), IntArg(call, 1, 1)));
  });
  AddTextFunction("VRIGHTCHAR", 3, [](Call& call) {
    call.result() = TextResult(VRIGHTCHAR(TextArg(call, 0), IntArg(call, 1, 1), IntArg(call, 2, 1)));
  });
  AddTextFunction("VSTRNOBORDERS", 3, [](Call& call) {
    const int left = IntArg(call, 1, 1);
    call.result() = TextResult(VSTRNOBORDERS(TextArg(call, 0), left, IntArg(call, 2, left)));
  });
  AddTextFunction("VSTRDIV", 3, [](Call& call) {
    call.result() = TextResult(VSTRDIV(TextArg(call, 0), IntArg(call, 1, 64), TextArg(call, 2, "\r\n")));
  });
  AddTextFunction("VUPLOWERSTR", 2, [](Call& call) {
    call.result() = TextResult(VUPLOWERSTR(TextArg(call, 0), TextArg(call, 1, " ")));
  });
  AddTextFunction("VSTRDELBLANKLINE", 3, [](Call& call) {
    call.result() = TextResult(VSTRDELBLANKLINE(TextArg(call, 0), TextArg(call, 1, "\r\n"), BoolArg(call, 2, false)));
  });
  AddTextFunction("VTF", 1, [](Call& call) { call.result() = TextResult(VTF(call.Logical(0))); });
  AddTextFunction("VCHARTOBIN", 1, [](Call& call) { call.result() = TextResult(VCHARTOBIN(TextArg(call, 0))); });
  AddTextFunction("VSTRTOBIN", 1, [](Call& call) { call.result() = TextResult(VSTRTOBIN(TextArg(call, 0))); });
  AddTextFunction("COMPARECHARCRC", 2, [](Call& call) { call.result() = Value::Logical(COMPARECHARCRC(call.arg(0), call.arg(1))); });
  AddTextFunction("VREGEX", 2, [](Call& call) { call.result() = Value::Logical(VREGEX(TextArg(call, 0), TextArg(call, 1))); });
  AddTextFunction("VDECODEESC2HTML", 1, [](Call& call) { call.result() = TextResult(VDECODEESC2HTML(TextArg(call, 0))); });
  AddTextFunction("STRTOHASHARRAY", 1, [](Call& call) { call.result() = STRTOHASHARRAY(TextArg(call, 0)); });

  AddTextFunction("VLIST2ARRAY", 2, [](Call& call) {
    call.result() = ListToArray(VLIST2ARRAY(TextArg(call, 0), TextArg(call, 1, ";")));
  });
  AddTextFunction("VLISTNOEMPTY", 2, [](Call& call) {
    call.result() = TextResult(VLISTNOEMPTY(TextArg(call, 0), TextArg(call, 1, ";")));
  });
}

}  // namespace helpers

void RegisterTextDateNumberFunctions() {
  helpers::RegisterTextFunctions();
  helpers::RegisterDateNumberFunctions();
}
