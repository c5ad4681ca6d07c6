/*
 * Stores an XStruct's members in a vector in the order they were added and finds them by a linear,
 * case-blind name search. The 1-based position doubles as an absence test, with 0 for no member.
 * AddMember and Set convert values to the member's type letter through ConvertForMember.
 * MarkLoaded snapshots every value into loaded.
 */
#include "platform/kit/data/x_struct.h"

#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"

namespace kit {
namespace {

xbase::MemberType TypeOfLetter(char letter) {
  switch (letter) {
    case 'C':
    case 'M':
      return xbase::MemberType::kText;
    case 'N':
      return xbase::MemberType::kNumber;
    case 'D':
      return xbase::MemberType::kDate;
    case 'L':
      return xbase::MemberType::kLogical;
    case 'A':
      return xbase::MemberType::kArray;
    case 'B':
      return xbase::MemberType::kBlock;
    // Any other letter, such as ' ' or 'F', gives kAny.
    default:
      return xbase::MemberType::kAny;
  }
}

}  // namespace

size_t XStruct::AddMember(std::string_view name, char type, int length, const xbase::Value& value) {
  size_t position = Position(name);
  // A new member is first added blank, then filled as an existing one would be, so redefining a
  // member keeps its position.
  if (position == 0) {
    members_.push_back(Member{std::string(name), {}, type, length, {}});
    position = members_.size();
  }
  Member& member = members_[position - 1];
  member.type = type;
  member.length = length;
  // A nil value is stored as it is, without conversion, whatever the type.
  member.value = value.is_nil() ? value : xbase::ConvertForMember(value, TypeOfLetter(type), name);
  return position;
}

size_t XStruct::Position(std::string_view name) const {
  xbase::NameEqual equal;
  for (size_t i = 0; i < members_.size(); ++i) {
    if (equal(members_[i].name, name)) return i + 1;
  }
  return 0;
}

const xbase::Value& XStruct::Get(std::string_view name) const {
  size_t position = Position(name);
  if (position == 0) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No exported variable", xbase::UpperName(name));
  return members_[position - 1].value;
}

void XStruct::Set(std::string_view name, const xbase::Value& value) {
  size_t position = Position(name);
  // The error names the member with a leading underscore, the form XStructObject::Send uses for an
  // assignment.
  if (position == 0) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No exported variable", "_" + xbase::UpperName(name));
  Member& member = members_[position - 1];
  member.value = xbase::ConvertForMember(value, TypeOfLetter(member.type), member.name);
}

void XStruct::MarkLoaded() {
  for (Member& member : members_) member.loaded = member.value;
}

}  // namespace kit
