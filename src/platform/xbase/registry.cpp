#include "platform/xbase/registry.h"

#include <cmath>
#include <mutex>

#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/standard_functions.h"

namespace xbase {
namespace {

struct Registries {
  Registry full;
  Registry safe;
  Registries() {
    StandardFunctions functions(full, safe);
    AddTextFunctions(functions);
    AddNumberFunctions(functions);
    AddDateFunctions(functions);
    AddArrayFunctions(functions);
    AddHashFunctions(functions);
    AddMiscFunctions(functions);
  }
};

Registries& TheRegistries() {
  static Registries registries;
  return registries;
}

}  // namespace

const Value& Call::Nil() {
  static const Value nil{};
  return nil;
}

void Call::ArgumentError() const {
  std::vector<Value> arguments(args_.begin(), args_.end());
  Raise(ErrorCode::kArgument, "Argument error", UpperName(name_), std::move(arguments), 1099);
}

const std::string& Call::Text(size_t index) const {
  const Value& value = arg(index);
  if (!value.is_text()) ArgumentError();
  return value.text();
}

double Call::Number(size_t index) const {
  const Value& value = arg(index);
  if (!value.is_number() || !std::isfinite(value.number())) ArgumentError();
  return value.number();
}

Date Call::DateArg(size_t index) const {
  const Value& value = arg(index);
  if (!value.is_date()) ArgumentError();
  return value.date();
}

bool Call::Logical(size_t index) const {
  const Value& value = arg(index);
  if (!value.is_logical()) ArgumentError();
  return value.logical();
}

Array& Call::ArrayArg(size_t index) const {
  const Value& value = arg(index);
  if (!value.is_array()) ArgumentError();
  return value.array();
}

double Call::NumberOr(size_t index, double fallback) const {
  return arg(index).is_nil() ? fallback : Number(index);
}

std::string_view Call::TextOr(size_t index, std::string_view fallback) const {
  return arg(index).is_nil() ? fallback : std::string_view(Text(index));
}

bool Call::LogicalOr(size_t index, bool fallback) const { return arg(index).is_nil() ? fallback : Logical(index); }

void Registry::Add(std::string_view name, int arity, Function function, uint32_t by_reference) {
  auto found = index_.find(name);
  if (found != index_.end()) {
    FunctionEntry& entry = *found->second;
    entry.arity = arity;
    entry.by_reference = by_reference;
    entry.function = std::move(function);
    return;
  }
  entries_.push_back(FunctionEntry{UpperName(name), arity, by_reference, std::move(function)});
  index_.emplace(entries_.back().name, &entries_.back());
}

const FunctionEntry* Registry::Find(std::string_view name) const {
  auto found = index_.find(name);
  return found == index_.end() ? nullptr : found->second;
}

const Registry& FullRegistry() { return TheRegistries().full; }
const Registry& SafeRegistry() { return TheRegistries().safe; }

void RegisterFunction(std::string_view name, int arity, Safety safety, Function function, uint32_t by_reference) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  Registries& registries = TheRegistries();
  registries.full.Add(name, arity, function, by_reference);
  if (safety == Safety::kSafe) registries.safe.Add(name, arity, std::move(function), by_reference);
}

bool IsLinked(std::string_view name) { return FullRegistry().Has(name); }

Value CallFunction(std::string_view name, std::span<Value> args) {
  const FunctionEntry* entry = FullRegistry().Find(name);
  if (entry == nullptr) Raise(ErrorCode::kNoFunction, "Undefined function", UpperName(name), {}, 1001);
  Value result;
  Call call(entry->name, args, result, nullptr, nullptr);
  entry->function(call);
  return result;
}

}  // namespace xbase
