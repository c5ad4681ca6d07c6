/*
 * Lets script code read a member of its XStruct by sending the member's name, and assign one by
 * sending the name prefixed with an underscore. Every other message falls through to Object::Send.
 */
#include "platform/kit/data/x_struct_object.h"

#include "platform/xbase/error.h"
#include "platform/xbase/names.h"

namespace kit {

XStructObject::XStructObject() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> XStructObject::Class() {
  static const auto info = xbase::ClassBuilder<XStructObject>("XSTRUCT").Build();
  return info;
}

xbase::Value XStructObject::Get(std::string_view name) const { return record_.Get(name); }

void XStructObject::Set(std::string_view name, const xbase::Value& value) { record_.Set(name, value); }

xbase::Value XStructObject::Send(std::string_view name, std::span<const xbase::Value> args) {
  if (record_.Position(name) != 0) {
    // A member name sent with arguments is not a method, so it raises kNoMethod.
    if (!args.empty()) xbase::Raise(xbase::ErrorCode::kNoMethod, "No exported method", xbase::UpperName(name), {}, 1004);
    return record_.Get(name);
  }
  if (name.size() > 1 && name[0] == '_' && record_.Position(name.substr(1)) != 0) {
    // An assignment with no argument passes nil to Set, which converts it to the member's type.
    const xbase::Value value = args.empty() ? xbase::Value() : args[0];
    record_.Set(name.substr(1), value);
    return value;
  }
  return Object::Send(name, args);
}

std::shared_ptr<XStructObject> XStructObject::Clone() const {
  auto copy = std::make_shared<XStructObject>();
  copy->record_ = record_;
  return copy;
}

}  // namespace kit
