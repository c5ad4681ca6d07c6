#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace kit {

// A record with named members, found without regard to case. Each member has a declared type
// letter ("C", "N", "D", "L", "A", "B", or ' ' for none), a length and the value it had when
// loaded; assignments convert to the declared type the way object members do.
class XStruct {
 public:
  struct Member {
    std::string name;
    xbase::Value value;
    char type = ' ';
    int length = 0;
    xbase::Value loaded;
  };

  virtual ~XStruct() = default;

  // Adds a member (or redefines the one of that name) and answers its 1-based position.
  size_t AddMember(std::string_view name, char type, int length = 0, const xbase::Value& value = {});
  // 1-based position of the member, 0 when absent.
  size_t Position(std::string_view name) const;
  // Raises xbase::Error (kNoVarMethod) for an unknown member, or kDataType when the value
  // cannot be converted to the member's type.
  const xbase::Value& Get(std::string_view name) const;
  void Set(std::string_view name, const xbase::Value& value);
  // Records every member's value as its loaded value.
  void MarkLoaded();

  std::vector<Member>& members() { return members_; }
  const std::vector<Member>& members() const { return members_; }

 private:
  std::vector<Member> members_;
};

}  // namespace kit
