#include "helpers/vfunctions.h"

#include "helpers/vfunction_args.h"
#include "helpers/vtoolsdate.h"
#include "helpers/vtoolsnumber.h"
#include "platform/xbase/dates.h"

namespace helpers {
namespace {

using xbase::Call;
using xbase::Date;
using xbase::Value;

void AddDateNumberFunction(std::string_view name, int arity, xbase::Function function) {
  xbase::RegisterFunction(name, arity, xbase::Safety::kSafe, std::move(function));
}

// A number argument; nil counts as 0.
double NumberArg(const Call& call, size_t index) {
  const Value& value = call.arg(index);
  return value.is_nil() ? 0 : call.Number(index);
}

}  // namespace

void RegisterDateNumberFunctions() {
  AddDateNumberFunction("VDTOSTR", 4, [](Call& call) {
    call.result() = TextResult(VDTOSTR(call.arg(0), TextArg(call, 1), BoolArg(call, 2, false), BoolArg(call, 3, false)));
  });
  AddDateNumberFunction("VSTRMONTH", 1, [](Call& call) { call.result() = TextResult(VSTRMONTH(call.arg(0))); });
  AddDateNumberFunction("ISLEAPYEAR", 1, [](Call& call) { call.result() = Value::Logical(ISLEAPYEAR(DateArg(call, 0))); });
  AddDateNumberFunction("VDAYSOFMONTH", 1, [](Call& call) {
    // Any argument that is not a date means today.
    const Value& value = call.arg(0);
    const Date date = value.is_date() ? value.date() : xbase::Today();
    call.result() = Value::Integer(VDAYSOFMONTH(date));
  });
  AddDateNumberFunction("LASTDAY", 1, [](Call& call) { call.result() = Value::FromDate(LASTDAY(DateArg(call, 0, xbase::Today()))); });
  AddDateNumberFunction("VADDDAYS", 2, [](Call& call) {
    call.result() = Value::FromDate(VADDDAYS(DateArg(call, 0), call.NumberOr(1, 0)));
  });
  AddDateNumberFunction("VSTRDOW", 1, [](Call& call) { call.result() = TextResult(VSTRDOW(DateArg(call, 0))); });
  AddDateNumberFunction("VNMONTH", 1, [](Call& call) { call.result() = TextResult(VNMONTH(DateArg(call, 0))); });
  AddDateNumberFunction("VCMONTH", 2, [](Call& call) { call.result() = TextResult(VCMONTH(DateArg(call, 0), BoolArg(call, 1, false))); });
  AddDateNumberFunction("VNYEAR", 2, [](Call& call) { call.result() = Value::Integer(VNYEAR(DateArg(call, 0), BoolArg(call, 1, false))); });
  AddDateNumberFunction("VCYEAR", 2, [](Call& call) { call.result() = TextResult(VCYEAR(DateArg(call, 0), BoolArg(call, 1, false))); });
  AddDateNumberFunction("VSTRYMONTH", 1, [](Call& call) { call.result() = TextResult(VSTRYMONTH(DateArg(call, 0, xbase::Today()))); });
  AddDateNumberFunction("VDTOCH", 1, [](Call& call) { call.result() = TextResult(VDTOCH(DateArg(call, 0))); });
  AddDateNumberFunction("VNTOCDAY", 1, [](Call& call) { call.result() = TextResult(VNTOCDAY(DateArg(call, 0))); });
  AddDateNumberFunction("VDT2D", 1, [](Call& call) { call.result() = Value::FromDate(VDT2D(TextArg(call, 0))); });
  AddDateNumberFunction("VISDATE", 1, [](Call& call) {
    const Value& value = call.arg(0);
    call.result() = Value::Logical(value.is_text() && VISDATE(value.text()));
  });
  AddDateNumberFunction("VNELAPYEARS", 2, [](Call& call) {
    call.result() = Value::Integer(VNELAPYEARS(DateArg(call, 0), DateArg(call, 1)));
  });
  AddDateNumberFunction("VCELAPYEARS", 2, [](Call& call) { call.result() = TextResult(VCELAPYEARS(DateArg(call, 0), DateArg(call, 1))); });
  AddDateNumberFunction("VNELAPWEEKS", 2, [](Call& call) {
    call.result() = Value::Integer(VNELAPWEEKS(DateArg(call, 0), DateArg(call, 1)));
  });
  AddDateNumberFunction("VCELAPWEEKS", 2, [](Call& call) { call.result() = TextResult(VCELAPWEEKS(DateArg(call, 0), DateArg(call, 1))); });

  AddDateNumberFunction("VNTOSTR", 2, [](Call& call) { call.result() = TextResult(VNTOSTR(NumberArg(call, 0), TextArg(call, 1, "P"))); });
  AddDateNumberFunction("VDEC", 1, [](Call& call) { call.result() = Value::Integer(VDEC(call.arg(0))); });
  AddDateNumberFunction("VNUM2SRT", 2, [](Call& call) {
    call.result() = TextResult(VNUM2SRT(call.arg(0), TextArg(call, 1, "999,999.99")));
  });
  AddDateNumberFunction("VGETNUMPICTURE", 1, [](Call& call) { call.result() = TextResult(VGETNUMPICTURE(call.arg(0))); });
  AddDateNumberFunction("VHEX2DEC", 1, [](Call& call) { call.result() = Value::Number(VHEX2DEC(TextArg(call, 0))); });
  AddDateNumberFunction("VHEX2ASCII", 1, [](Call& call) { call.result() = TextResult(VHEX2ASCII(TextArg(call, 0))); });
  AddDateNumberFunction("VHEX2BASE64", 1, [](Call& call) { call.result() = TextResult(VHEX2BASE64(TextArg(call, 0))); });
  AddDateNumberFunction("VCHARISNUMBER", 1, [](Call& call) { call.result() = Value::Logical(VCHARISNUMBER(TextArg(call, 0))); });
  AddDateNumberFunction("ISINTEGER", 1, [](Call& call) { call.result() = Value::Logical(ISINTEGER(TextArg(call, 0))); });
  AddDateNumberFunction("ISREALNUMBER", 1, [](Call& call) { call.result() = Value::Logical(ISREALNUMBER(TextArg(call, 0))); });
  AddDateNumberFunction("VISNUMBER", 1, [](Call& call) { call.result() = Value::Logical(VISNUMBER(TextArg(call, 0))); });
  AddDateNumberFunction("VROUNDBANK", 2, [](Call& call) {
    const int decimals = IntArg(call, 1, 0);
    call.result() = Value::Number(VROUNDBANK(NumberArg(call, 0), decimals), decimals < 0 ? 0 : decimals > 15 ? 15 : decimals);
  });
  AddDateNumberFunction("VGETLOCALIP", 0, [](Call& call) { call.result() = TextResult(VGETLOCALIP()); });
  AddDateNumberFunction("VNETGETUSER", 0, [](Call& call) { call.result() = TextResult(VNETGETUSER()); });
}

}  // namespace helpers
