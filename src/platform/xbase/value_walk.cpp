#include "platform/xbase/value_walk.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/object.h"

namespace xbase {
namespace {

// The identity of an array or hash (the object its references share); nullptr for other values.
const void* ContainerOf(const Value& value) {
  if (value.is_array()) return &value.array();
  if (value.is_hash()) return &value.hash();
  return nullptr;
}

// The identity of a value that keeps other values (arrays, hashes, blocks, objects: the thing
// its references share); nullptr for the others.
const void* HolderOf(const Value& value) {
  switch (value.type()) {
    case Type::kArray: return &value.array();
    case Type::kHash: return &value.hash();
    case Type::kBlock: return &value.block();
    case Type::kObject: return &value.object();
    default: return nullptr;
  }
}

// Visits the values that `value` keeps: elements, a block's captured variables, an object's
// stored members.
void ForEachKept(const Value& value, const std::function<void(const Value&)>& visit) {
  switch (value.type()) {
    case Type::kArray:
      for (const Value& element : value.array()) visit(element);
      return;
    case Type::kHash:
      for (const auto& entry : value.hash().entries()) visit(entry.second);
      return;
    case Type::kBlock: value.block().ForEachHeld(visit); return;
    case Type::kObject: value.object().ForEachHeld(visit); return;
    default: return;
  }
}

[[noreturn]] void HoldsItself(std::string_view operation, bool object) {
  Raise(ErrorCode::kArgument, object ? "Object holds itself" : "Array holds itself", UpperName(operation), {}, 1099);
}

void RefuseHolding(const void* target, bool object, const Value& stored, std::string_view operation) {
  const void* first = HolderOf(stored);
  if (target == nullptr || first == nullptr) return;
  if (first == target) HoldsItself(operation, object);
  // Most stored arrays are rows of plain values: nothing to search, nothing to allocate.
  auto is_holder = [](const Value& value) { return HolderOf(value) != nullptr; };
  if (stored.is_array() && std::none_of(stored.array().begin(), stored.array().end(), is_holder)) return;
  if (stored.is_hash() && std::none_of(stored.hash().entries().begin(), stored.hash().entries().end(),
                                       [&](const auto& entry) { return is_holder(entry.second); })) {
    return;
  }
  // Depth-first over the holders reachable from `stored`, each looked at once, so shared
  // sub-arrays cost nothing twice and the search needs no recursion.
  std::vector<const Value*> pending{&stored};
  std::unordered_set<const void*> seen{first};
  const std::function<void(const Value&)> visit = [&](const Value& kept) {
    const void* inner = HolderOf(kept);
    if (inner == target) HoldsItself(operation, object);
    if (inner != nullptr && seen.insert(inner).second) pending.push_back(&kept);
  };
  while (!pending.empty()) {
    const Value& value = *pending.back();
    pending.pop_back();
    ForEachKept(value, visit);
  }
}

}  // namespace

void RefuseSelfHolding(const Value& container, const Value& stored, std::string_view operation) {
  RefuseHolding(HolderOf(container), container.is_object(), stored, operation);
}

void RefuseSelfHolding(const Array& container, const Value& stored, std::string_view operation) {
  RefuseHolding(&container, false, stored, operation);
}

void RefuseSelfHolding(const Object& container, const Value& stored, std::string_view operation) {
  RefuseHolding(&container, true, stored, operation);
}

NestingPath::Step::Step(NestingPath& path, const Value& value) : Step(path, ContainerOf(value)) {}

NestingPath::Step::Step(NestingPath& path, const void* container) : path_(path) {
  if (container == nullptr) return;
  if (std::find(path.open_.begin(), path.open_.end(), container) != path.open_.end()) HoldsItself(path.operation_, false);
  if (path.open_.size() >= path.max_depth_) {
    Raise(ErrorCode::kComplexity, "Array nested too deeply", UpperName(path.operation_), {}, 1451);
  }
  path.open_.push_back(container);
  entered_ = true;
}

NestingPath::Step::~Step() {
  if (entered_) path_.open_.pop_back();
}

namespace {

Value CopyArrays(const Value& value, NestingPath& path) {
  if (!value.is_array()) return value;
  NestingPath::Step step(path, value);
  Value copy = Value::NewArray();
  Array& elements = copy.array();
  elements.reserve(value.array().size());
  for (const Value& element : value.array()) elements.push_back(CopyArrays(element, path));
  return copy;
}

}  // namespace

Value DeepCopy(const Value& value) {
  NestingPath path("ACLONE");
  return CopyArrays(value, path);
}

}  // namespace xbase
