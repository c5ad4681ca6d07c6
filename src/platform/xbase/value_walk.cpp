#include "platform/xbase/value_walk.h"

#include <algorithm>
#include <unordered_set>

#include "platform/xbase/error.h"
#include "platform/xbase/names.h"

namespace xbase {
namespace {

// The identity of an array or hash (the object its references share); nullptr for other values.
const void* ContainerOf(const Value& value) {
  if (value.is_array()) return &value.array();
  if (value.is_hash()) return &value.hash();
  return nullptr;
}

[[noreturn]] void HoldsItself(std::string_view operation) {
  Raise(ErrorCode::kArgument, "Array holds itself", UpperName(operation), {}, 1099);
}

void RefuseHolding(const void* target, const Value& stored, std::string_view operation) {
  const void* first = ContainerOf(stored);
  if (target == nullptr || first == nullptr) return;
  if (first == target) HoldsItself(operation);
  // Most stored arrays are rows of plain values: nothing to search, nothing to allocate.
  auto holds_containers = [](const Value& value) {
    if (value.is_array()) {
      return std::any_of(value.array().begin(), value.array().end(),
                         [](const Value& element) { return ContainerOf(element) != nullptr; });
    }
    return std::any_of(value.hash().entries().begin(), value.hash().entries().end(),
                       [](const auto& entry) { return ContainerOf(entry.second) != nullptr; });
  };
  if (!holds_containers(stored)) return;
  // Depth-first over the containers reachable from `stored`, each looked at once, so shared
  // sub-arrays cost nothing twice and the search needs no recursion.
  std::vector<const Value*> pending{&stored};
  std::unordered_set<const void*> seen{first};
  while (!pending.empty()) {
    const Value& value = *pending.back();
    pending.pop_back();
    if (ContainerOf(value) == target) HoldsItself(operation);
    auto visit = [&](const Value& element) {
      const void* inner = ContainerOf(element);
      if (inner != nullptr && seen.insert(inner).second) pending.push_back(&element);
    };
    if (value.is_array()) {
      for (const Value& element : value.array()) visit(element);
    } else {
      for (const auto& entry : value.hash().entries()) visit(entry.second);
    }
  }
}

}  // namespace

void RefuseSelfHolding(const Value& container, const Value& stored, std::string_view operation) {
  RefuseHolding(ContainerOf(container), stored, operation);
}

void RefuseSelfHolding(const Array& container, const Value& stored, std::string_view operation) {
  RefuseHolding(&container, stored, operation);
}

NestingPath::Step::Step(NestingPath& path, const Value& value) : Step(path, ContainerOf(value)) {}

NestingPath::Step::Step(NestingPath& path, const void* container) : path_(path) {
  if (container == nullptr) return;
  if (std::find(path.open_.begin(), path.open_.end(), container) != path.open_.end()) HoldsItself(path.operation_);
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
