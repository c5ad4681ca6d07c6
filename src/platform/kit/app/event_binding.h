#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/xbase/names.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

namespace kit {

// What handles one event of a form or control: either a method name, looked up (without regard
// to case) on the object that made the assignment, or a code block. The binder is held weakly:
// a window's layout binds its own methods and controls must not keep their form alive.
class Handler {
 public:
  Handler() = default;
  // The method `method_name` of `binder`, found when the event is raised.
  static Handler Method(const xbase::ObjectRef& binder, std::string_view method_name);
  // A block (or a native block from xbase::MakeNativeBlock); a value that is not a block gives
  // an unassigned handler.
  static Handler Block(const xbase::Value& block);

  bool assigned() const { return block_ != nullptr || !method_.empty(); }
  const std::string& method_name() const { return method_; }

  // Calls the handler with the sender first and the event's arguments after it and answers the
  // handler's answer. An unassigned handler answers nil. Raises xbase::Error when the binder has
  // gone or lacks the method, and passes on whatever the handler raises.
  xbase::Value Call(const xbase::Value& sender, std::span<const xbase::Value> args) const;
  // The same with arguments passed by reference: a handler made by MakeRefBlock may change
  // them and the caller sees the change; any other handler gets copies.
  xbase::Value CallRef(const xbase::Value& sender, std::span<xbase::Value> args) const;

 private:
  std::weak_ptr<xbase::Object> binder_;
  std::string method_;
  xbase::BlockRef block_;
};

// A handler made of a native function, given the sender first and the event's arguments.
Handler NativeHandler(std::function<xbase::Value(std::span<const xbase::Value> args)> call);

// A native handler that takes an event's arguments by reference (the sender first): what it
// writes into them reaches whoever raised the event by reference (EventTable::RaiseRef); raised
// by value, it writes into copies.
xbase::BlockRef MakeRefBlock(std::function<xbase::Value(std::span<xbase::Value> args)> callable);

// The events of one object by name (names compare without regard to case).
class EventTable {
 public:
  void Assign(std::string_view event, Handler handler);
  void Clear(std::string_view event);
  // Is a handler assigned to `event`?
  bool IsAssigned(std::string_view event) const;
  const Handler* Find(std::string_view event) const;
  // Raises `event`: calls its handler with `sender` first; nil when no handler is assigned.
  xbase::Value Raise(std::string_view event, const xbase::Value& sender,
                     std::span<const xbase::Value> args = {}) const;
  // Raises `event` passing `args` by reference (see Handler::CallRef).
  xbase::Value RaiseRef(std::string_view event, const xbase::Value& sender, std::span<xbase::Value> args) const;

 private:
  xbase::NameMap<Handler> handlers_;
};

}  // namespace kit
