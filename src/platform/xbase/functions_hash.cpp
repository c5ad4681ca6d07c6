#include <cmath>

#include "platform/xbase/error.h"
#include "platform/xbase/standard_functions.h"
#include "platform/xbase/value_walk.h"

namespace xbase {
namespace {

Hash& HashArg(Call& call) {
  if (!call.arg(0).is_hash()) call.ArgumentError();
  return call.arg(0).hash();
}

// The 1-based position argument of a hash, checked.
size_t Position(Call& call, const Hash& hash) {
  const double position = std::trunc(call.Number(1));
  if (position < 1 || position > double(hash.size())) {
    Raise(ErrorCode::kBound, "Bound error", UpperName(call.name()), {call.arg(1)}, 1187);
  }
  return size_t(position);
}

}  // namespace

void AddHashFunctions(StandardFunctions& f) {
  f.Add("HB_Hash", kVariadic, [](Call& c) {
    if (c.count() % 2 != 0) c.ArgumentError();
    Value hash = Value::NewHash();
    for (size_t i = 0; i < c.count(); i += 2) hash.hash().Set(c.Text(i), c.arg(i + 1));
    c.result() = hash;
  });
  f.Add("HB_HGet", 2, [](Call& c) {
    const Value* found = HashArg(c).Find(c.Text(1));
    if (!found) Raise(ErrorCode::kBound, "Bound error", "HB_HGET", {c.arg(1)}, 1187);
    c.result() = *found;
  });
  f.Add("HB_HGetDef", 3, [](Call& c) {
    const Value* found = HashArg(c).Find(c.Text(1));
    c.result() = found ? *found : c.arg(2);
  });
  f.Add("HB_HSet", 3, [](Call& c) {
    Hash& hash = HashArg(c);
    RefuseSelfHolding(c.arg(0), c.arg(2), "HB_HSET");
    hash.Set(c.Text(1), c.arg(2));
    c.result() = c.arg(0);
  });
  f.Add("HB_HHasKey", 2, [](Call& c) { c.result().SetLogical(HashArg(c).Find(c.Text(1)) != nullptr); });
  f.Add("HB_HPos", 2, [](Call& c) { c.result().SetNumber(double(HashArg(c).Position(c.Text(1)))); });
  f.Add("HB_HDel", 2, [](Call& c) {
    HashArg(c).Remove(c.Text(1));
    c.result() = c.arg(0);
  });
  f.Add("HB_HKeys", 1, [](Call& c) {
    Value keys = Value::NewArray();
    for (const auto& [key, value] : HashArg(c).entries()) keys.array().push_back(Value::Text(key));
    c.result() = keys;
  });
  f.Add("HB_HValues", 1, [](Call& c) {
    Value values = Value::NewArray();
    for (const auto& [key, value] : HashArg(c).entries()) values.array().push_back(value);
    c.result() = values;
  });
  f.Add("HB_HKeyAt", 2, [](Call& c) {
    const Hash& hash = HashArg(c);
    c.result().SetText(hash.At(Position(c, hash)).first);
  });
  f.Add("HB_HValueAt", 2, [](Call& c) {
    const Hash& hash = HashArg(c);
    c.result() = hash.At(Position(c, hash)).second;
  });
  f.Add("HB_HPairAt", 2, [](Call& c) {
    const Hash& hash = HashArg(c);
    const auto& pair = hash.At(Position(c, hash));
    Value result = Value::NewArray();
    result.array().push_back(Value::Text(pair.first));
    result.array().push_back(pair.second);
    c.result() = result;
  });
  f.Add("HB_HClone", 1, [](Call& c) { c.result() = Value::FromHash(HashArg(c).Clone()); });
  f.Add("HB_HEval", 2, [](Call& c) {
    const Value hash = c.arg(0);
    if (!hash.is_hash() || !c.arg(1).is_block()) c.ArgumentError();
    const auto entries = hash.hash().entries();  // a copy: the block may change the hash
    for (size_t i = 0; i < entries.size(); ++i) {
      const Value arguments[] = {Value::Text(entries[i].first), entries[i].second, Value::Integer(int64_t(i + 1))};
      c.arg(1).block().Call(arguments);
    }
    c.result() = hash;
  });
}

}  // namespace xbase
