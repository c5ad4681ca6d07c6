#include "platform/xbase/object.h"

#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/value_walk.h"

namespace xbase {
namespace {

[[noreturn]] void NoMember(std::string_view name, bool assigning) {
  std::string operation = assigning ? "_" : "";
  operation += UpperName(name);
  Raise(ErrorCode::kNoVarMethod, "No exported variable", operation, {}, assigning ? 1005 : 1004);
}

}  // namespace

const MemberInfo* ClassInfo::FindMember(std::string_view name) const {
  auto found = member_index_.find(name);
  return found == member_index_.end() ? nullptr : &members_[found->second];
}

const MethodInfo* ClassInfo::FindMethod(std::string_view name) const {
  auto found = method_index_.find(name);
  return found == method_index_.end() ? nullptr : &methods_[found->second];
}

std::shared_ptr<const ClassInfo> ClassInfo::Generic() {
  static const auto generic = std::make_shared<const ClassInfo>("OBJECT");
  return generic;
}

void ClassInfoEditor::AddMember(ClassInfo& info, MemberInfo member) {
  auto found = info.member_index_.find(member.name);
  if (!member.get) member.slot = info.slot_count_++;
  if (found != info.member_index_.end()) {
    info.members_[found->second] = std::move(member);  // a redeclaration in a derived class
    return;
  }
  info.member_index_.emplace(member.name, info.members_.size());
  info.members_.push_back(std::move(member));
}

void ClassInfoEditor::AddMethod(ClassInfo& info, MethodInfo method) {
  auto found = info.method_index_.find(method.name);
  if (found != info.method_index_.end()) {
    info.methods_[found->second] = std::move(method);  // an override
    return;
  }
  info.method_index_.emplace(method.name, info.methods_.size());
  info.methods_.push_back(std::move(method));
}

Object::Object() : Object(ClassInfo::Generic()) {}

Object::Object(std::shared_ptr<const ClassInfo> class_info) : class_(std::move(class_info)) {
  slots_.resize(class_->slot_count());
  for (const MemberInfo& member : class_->members()) {
    if (!member.get) slots_[member.slot] = member.default_value;
  }
}

Object::~Object() = default;

bool Object::HasMember(std::string_view name) const {
  return class_->FindMember(name) != nullptr || added_index_.count(name) != 0;
}

bool Object::HasMethod(std::string_view name) const { return class_->FindMethod(name) != nullptr; }

Value Object::Get(std::string_view name) const {
  if (const MemberInfo* member = class_->FindMember(name)) {
    return member->get ? member->get(*this) : slots_[member->slot];
  }
  auto found = added_index_.find(name);
  if (found == added_index_.end()) NoMember(name, false);
  return added_[found->second].second;
}

void Object::Set(std::string_view name, const Value& value) {
  if (const MemberInfo* member = class_->FindMember(name)) {
    if (member->get && !member->set) {
      Raise(ErrorCode::kReadOnly, "Read-only member", "_" + UpperName(name), {value}, 1005);
    }
    Value converted = ConvertForMember(value, member->type, member->name);
    if (member->set) {
      member->set(*this, converted);
    } else {
      slots_[member->slot] = std::move(converted);
    }
    return;
  }
  auto found = added_index_.find(name);
  if (found == added_index_.end()) NoMember(name, true);
  added_[found->second].second = value;
}

void Object::Assign(std::string_view name, const Value& value) {
  const MemberInfo* member = class_->FindMember(name);
  if (member == nullptr || !member->get) RefuseSelfHolding(*this, value, "member assignment");
  Set(name, value);
}

void Object::AddData(std::string_view name, const Value& value) {
  if (HasMember(name)) {
    Set(name, value);
    return;
  }
  added_index_.emplace(std::string(name), added_.size());
  added_.emplace_back(std::string(name), value);
}

Value Object::Send(std::string_view name, std::span<const Value> args) {
  if (const MethodInfo* method = class_->FindMethod(name)) {
    if (method->call) return method->call(*this, args);
    std::vector<Value> copies(args.begin(), args.end());
    return method->call_ref(*this, copies);
  }
  if (HasMember(name)) {
    if (!args.empty()) Raise(ErrorCode::kNoMethod, "No exported method", UpperName(name), {}, 1004);
    return Get(name);
  }
  if (name.size() > 1 && name[0] == '_' && HasMember(name.substr(1))) {
    const Value value = args.empty() ? Value() : args[0];
    Assign(name.substr(1), value);
    return value;
  }
  Raise(ErrorCode::kNoMethod, "No exported method", UpperName(name), {}, 1004);
}

Value Object::SendByRef(std::string_view name, std::span<Value> args) {
  if (const MethodInfo* method = class_->FindMethod(name); method != nullptr && method->call_ref) {
    return method->call_ref(*this, args);
  }
  return Send(name, std::span<const Value>(args.data(), args.size()));
}

std::vector<std::string> Object::MemberNames() const {
  std::vector<std::string> names;
  for (const MemberInfo& member : class_->members()) names.push_back(member.name);
  for (const auto& [name, value] : added_) names.push_back(name);
  return names;
}

void Object::ForEachHeld(const std::function<void(const Value&)>& visit) const {
  for (const Value& slot : slots_) visit(slot);
  for (const auto& [name, value] : added_) visit(value);
}

ObjectRef NewObject() { return std::make_shared<Object>(); }

}  // namespace xbase
