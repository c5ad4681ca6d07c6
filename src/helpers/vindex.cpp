#include "helpers/vindex.h"

namespace {

using xbase::MemberType;
using xbase::Value;

constexpr std::string_view kTagLists[] = {"aTagsKey", "aTagsFor", "aTagsName", "aDescend", "aUnique"};

const Value& Arg(std::span<const Value> args, size_t index) {
  static const Value nil{};
  return index < args.size() ? args[index] : nil;
}

// Appends to a list member; a member that no longer holds a list starts a new one.
void Append(xbase::Object& object, std::string_view list_name, const Value& value) {
  Value list = object.Get(list_name);
  if (!list.is_array()) {
    list = Value::NewArray();
    object.Set(list_name, list);
  }
  list.array().push_back(value);
}

}  // namespace

vIndex::vIndex() : Object(Class()) { EmptyLists(); }

std::shared_ptr<const xbase::ClassInfo> vIndex::Class() {
  static const auto info = xbase::ClassBuilder<vIndex>("VINDEX")
                               .Data("cDBF", MemberType::kAny)
                               .Data("cDescrip", MemberType::kAny)
                               .Data("nCurrTag", MemberType::kAny, Value::Integer(1))
                               .Data("nTags", MemberType::kAny, Value::Integer(0))
                               .Data("aTagsKey", MemberType::kAny)
                               .Data("aTagsFor", MemberType::kAny)
                               .Data("aTagsName", MemberType::kAny)
                               .Data("aDescend", MemberType::kAny)
                               .Data("aUnique", MemberType::kAny)
                               .Method("New", &vIndex::NewMethod)
                               .Method("AddTag", &vIndex::AddTagMethod)
                               .Build();
  return info;
}

std::shared_ptr<vIndex> vIndex::Make(std::string_view cDBF, std::string_view cDescrip) {
  auto declaration = std::make_shared<vIndex>();
  declaration->New(Value::Text(cDBF), Value::Text(cDescrip));
  return declaration;
}

void vIndex::EmptyLists() {
  for (std::string_view name : kTagLists) Set(name, Value::NewArray());
}

void vIndex::New(const Value& cDBF, const Value& cDescrip) {
  Set("cDBF", cDBF);
  Set("cDescrip", cDescrip);
  Set("nTags", Value::Integer(0));
  EmptyLists();
}

void vIndex::AddTag(const Value& cTag, const Value& cKey, const Value& cFor, const Value& lDescending,
                    const Value& lUnique) {
  Append(*this, "aTagsName", cTag);
  Append(*this, "aTagsKey", cKey);
  Append(*this, "aTagsFor", cFor);
  Append(*this, "aDescend", lDescending);
  Append(*this, "aUnique", lUnique);
  const Value count = Get("nTags");
  Set("nTags", Value::Integer(count.is_number() ? static_cast<int64_t>(count.number()) + 1 : 1));
}

Value vIndex::NewMethod(std::span<const Value> args) {
  New(Arg(args, 0), Arg(args, 1));
  // An object not held by an ObjectRef (made on the stack by C++ code) answers nil.
  const xbase::ObjectRef self = weak_from_this().lock();
  return self ? Value::FromObject(self) : Value();
}

Value vIndex::AddTagMethod(std::span<const Value> args) {
  AddTag(Arg(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 3), Arg(args, 4));
  return {};
}
