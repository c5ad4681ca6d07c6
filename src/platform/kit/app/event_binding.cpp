/*
 * Turns a form's event assignments into calls. Handler holds either a weakly held binder plus a
 * method name, or a block. EventTable keys Handlers by event name, so Raise and RaiseRef look up
 * the name and forward to Handler::Call or CallRef. Every handler receives the sender at index 0,
 * followed by the event's arguments. RefBlock is the one block kind that takes its arguments by
 * reference: CallRef detects it by dynamic_cast and copies the changed arguments back to the
 * caller, leaving out the sender.
 */
#include "platform/kit/app/event_binding.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/xbase/error.h"

namespace kit {
namespace {

class RefBlock final : public xbase::Block {
 public:
  explicit RefBlock(std::function<xbase::Value(std::span<xbase::Value>)> callable) : callable_(std::move(callable)) {}
  // The stored function takes a mutable span, so a by-value call hands it copies; whatever it
  // writes into them is dropped when the vector goes.
  xbase::Value Call(std::span<const xbase::Value> args) const override {
    std::vector<xbase::Value> copies(args.begin(), args.end());
    return callable_(copies);
  }
  // Here the function writes straight into the caller's span, which is how CallRef lets changes
  // reach the raiser.
  xbase::Value CallRef(std::span<xbase::Value> args) const { return callable_(args); }

 private:
  std::function<xbase::Value(std::span<xbase::Value>)> callable_;
};

}  // namespace

Handler NativeHandler(std::function<xbase::Value(std::span<const xbase::Value> args)> call) {
  return Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock(std::move(call))));
}

xbase::BlockRef MakeRefBlock(std::function<xbase::Value(std::span<xbase::Value> args)> callable) {
  return std::make_shared<RefBlock>(std::move(callable));
}

Handler Handler::Method(const xbase::ObjectRef& binder, std::string_view method_name) {
  Handler handler;
  handler.binder_ = binder;
  handler.method_ = std::string(method_name);
  return handler;
}

Handler Handler::Block(const xbase::Value& block) {
  Handler handler;
  // A value that is not a block leaves both block_ and method_ empty, so assigned() is false and
  // Call answers nil.
  if (block.is_block()) handler.block_ = block.block_ref();
  return handler;
}

xbase::Value Handler::Call(const xbase::Value& sender, std::span<const xbase::Value> args) const {
  std::vector<xbase::Value> call_args;
  call_args.reserve(args.size() + 1);
  call_args.push_back(sender);
  call_args.insert(call_args.end(), args.begin(), args.end());
  // A block is tried before a method name; each factory fills only one of the two.
  if (block_) return block_->Call(call_args);
  if (method_.empty()) return {};
  // The binder is weak, so it must be locked for the call; a form that has gone raises kNoMethod
  // instead of being called.
  xbase::ObjectRef binder = binder_.lock();
  if (!binder) xbase::Raise(xbase::ErrorCode::kNoMethod, "Handler owner no longer exists", xbase::UpperName(method_));
  if (!binder->HasMethod(method_)) {
    xbase::Raise(xbase::ErrorCode::kNoMethod, "No exported method", xbase::UpperName(method_), {}, 1004);
  }
  return binder->Send(method_, call_args);
}

xbase::Value Handler::CallRef(const xbase::Value& sender, std::span<xbase::Value> args) const {
  const auto* by_reference = dynamic_cast<const RefBlock*>(block_.get());
  if (by_reference == nullptr) return Call(sender, args);
  std::vector<xbase::Value> call_args;
  call_args.reserve(args.size() + 1);
  call_args.push_back(sender);
  call_args.insert(call_args.end(), args.begin(), args.end());
  xbase::Value answer = by_reference->CallRef(call_args);
  // Copies back from index 1 because index 0 holds the sender: args {a, b} become {sender, a, b},
  // and elements 1 and 2 go back to args[0] and args[1].
  std::copy(call_args.begin() + 1, call_args.end(), args.begin());
  return answer;
}

void EventTable::Assign(std::string_view event, Handler handler) {
  // An unassigned handler removes the entry, so IsAssigned and Find answer false and nullptr
  // instead of finding an empty Handler.
  if (!handler.assigned()) {
    Clear(event);
    return;
  }
  auto found = handlers_.find(event);
  if (found != handlers_.end()) {
    found->second = std::move(handler);
  } else {
    handlers_.emplace(std::string(event), std::move(handler));
  }
}

void EventTable::Clear(std::string_view event) {
  auto found = handlers_.find(event);
  // Clearing an event with no handler does nothing.
  if (found != handlers_.end()) handlers_.erase(found);
}

bool EventTable::IsAssigned(std::string_view event) const { return Find(event) != nullptr; }

const Handler* EventTable::Find(std::string_view event) const {
  // Most objects have no handler at all: no name to hash.
  if (handlers_.empty()) return nullptr;
  auto found = handlers_.find(event);
  return found == handlers_.end() ? nullptr : &found->second;
}

xbase::Value EventTable::Raise(std::string_view event, const xbase::Value& sender,
                               std::span<const xbase::Value> args) const {
  const Handler* handler = Find(event);
  if (handler == nullptr) return {};
  return handler->Call(sender, args);
}

xbase::Value EventTable::RaiseRef(std::string_view event, const xbase::Value& sender,
                                  std::span<xbase::Value> args) const {
  const Handler* handler = Find(event);
  if (handler == nullptr) return {};
  return handler->CallRef(sender, args);
}

}  // namespace kit
