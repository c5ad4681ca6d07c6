#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/kit/data/x_struct.h"
#include "platform/xbase/object.h"

namespace kit {

// A record with named members (XStruct) as the language sees it: obj:name reads a member,
// obj:name := x assigns it with the member's conversion, and a name the record lacks raises
// xbase's "No exported variable". Copies of the object share nothing.
class XStructObject : public xbase::Object {
 public:
  XStructObject();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  XStruct& record() { return record_; }
  const XStruct& record() const { return record_; }

  xbase::Value Get(std::string_view name) const override;
  void Set(std::string_view name, const xbase::Value& value) override;
  xbase::Value Send(std::string_view name, std::span<const xbase::Value> args) override;

  // A new object with a copy of every member.
  std::shared_ptr<XStructObject> Clone() const;

 private:
  XStruct record_;
};

}  // namespace kit
