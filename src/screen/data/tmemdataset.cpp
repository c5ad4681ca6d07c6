/*
 * Wraps a kit::XMemDataSet engine in the TDataSet machinery and adds one script method, Field,
 * which declares a field on that engine. The constructor reports the engine as opened and the
 * destructor reports it as closing, so the engine counts as open for the object's whole lifetime.
 * The script method checks and converts its arguments. The C++ Field then fills in any missing
 * type, length and decimals from the initial value and hands all five to the engine.
 */
#include "screen/data/tmemdataset.h"

#include <algorithm>
#include <utility>

#include "helpers/vtoolsnumber.h"
#include "helpers/vtoolsstring_utils.h"
#include "platform/xbase/error.h"
#include "screen/data/tdbfdataset_args.h"

TMemDataSet::TMemDataSet(std::string alias, std::shared_ptr<const xbase::ClassInfo> info)
    : TDataSet(std::move(info)), engine_(std::move(alias)) {
  // This runs in the body, after engine_ has been built from the alias, so the engine already
  // exists when it is reported open.
  EngineOpened();
}

TMemDataSet::~TMemDataSet() { EngineClosing(); }

bool TMemDataSet::Field(std::string_view cName, const xbase::Value& xInitValue, std::optional<char> cType,
                        std::optional<uint32_t> nLen, std::optional<uint32_t> nDec) {
  // The resolved type, not cType alone, picks the length default below: Field("F", a date) gives
  // type 'D', length 8 and decimals 0.
  const char type = cType.value_or(xInitValue.TypeLetter());
  uint32_t length = 0;
  // The limit is checked before any default is worked out, so an oversized nLen or nDec raises
  // even when it would not be used.
  if ((nLen && *nLen > kMaxFieldLength) || (nDec && *nDec > kMaxFieldLength)) {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "FIELD");
  }
  if (nLen) {
    length = *nLen;
  } else if (type == 'D') {
    length = 8;
  } else if (type == 'L') {
    length = 1;
  } else {
    // A negative VLEN is clamped to 0 before the unsigned conversion.
    length = uint32_t(std::max(0, VLEN(xInitValue)));
  }
  uint32_t decimals = 0;
  if (nDec) {
    decimals = *nDec;
  } else if (xInitValue.is_number()) {
    decimals = uint32_t(std::max(0, VDEC(xInitValue)));
  }
  return engine_.AddField(cName, type, length, decimals, xInitValue);
}

std::shared_ptr<const xbase::ClassInfo> TMemDataSet::Class() {
  using namespace dataset_args;
  static const auto info =
      xbase::ClassBuilder<TMemDataSet>("TMEMDATASET", TDataSet::Class())
          .Method("Field",
                  [](xbase::Object& self, Args args) {
                    std::optional<std::string> type = OptText(args, 2, "FIELD");
                    std::optional<double> length = OptNumber(args, 3, "FIELD");
                    std::optional<double> decimals = OptNumber(args, 4, "FIELD");
                    // A length or decimals no field can have (negative, huge, not a number) is refused.
                    auto bad_size = [](const std::optional<double>& size) {
                      // NaN fails both comparisons, so it is refused like a negative size.
                      return size && !(*size >= 0 && *size <= double(kMaxFieldLength));
                    };
                    if ((type && type->empty()) || bad_size(length) || bad_size(decimals)) Wrong("FIELD");
                    auto& dataset = static_cast<TMemDataSet&>(self);
                    // Only the first letter of the type text is used, and sizes are truncated:
                    // "CHAR" and 10.7 become 'C' and 10.
                    return Logical(dataset.Field(Text(args, 0, "", "FIELD"), Arg(args, 1),
                                                 type ? std::optional<char>((*type)[0]) : std::nullopt,
                                                 length ? std::optional<uint32_t>(uint32_t(*length)) : std::nullopt,
                                                 decimals ? std::optional<uint32_t>(uint32_t(*decimals)) : std::nullopt));
                  })
          .Build();
  return info;
}
