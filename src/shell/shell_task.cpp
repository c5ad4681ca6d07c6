/*
 * ShellTask is a component registered as the language class SHELLTASK, whose methods forward to
 * the C++ members. Activate creates a timer once and then calls Enable. Each timer tick calls
 * TaskCheck, which runs Pass under an error guard while enabled_ is set and no pass is already
 * running. Enable requires OpenTable to succeed. Disable stops the timer and calls CloseTable, and
 * Free disables the task and then sends End to each held component. The aComponents list is stored
 * as a member of the language object and rewritten through Get and Set.
 */
#include "shell/shell_task.h"

#include "helpers/vindex.h"
#include "platform/kit/app/x_timer.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"

namespace {

using xbase::Value;

// Null when the argument is missing, is not an object, or is not a TDataSource.
std::shared_ptr<TDataSource> DataSourceArg(std::span<const Value> args, size_t at) {
  if (args.size() <= at || !args[at].is_object()) return nullptr;
  return std::dynamic_pointer_cast<TDataSource>(args[at].object_ref());
}

}  // namespace

// The interval is only read when Activate creates the timer.
ShellTask::ShellTask(std::shared_ptr<const xbase::ClassInfo> info, int interval_ms)
    : kit::XComponent(std::move(info)), interval_ms_(interval_ms) {}

ShellTask::~ShellTask() {
  // Stops ticks once the task is gone; the handler also holds only a weak reference.
  if (timer_) timer_->Stop();
}

std::shared_ptr<const xbase::ClassInfo> ShellTask::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  // Built once; aComponents starts as an empty array.
  static const auto info =
      xbase::ClassBuilder<ShellTask>("SHELLTASK", kit::XComponent::Class())
          .Data("aComponents", xbase::MemberType::kAny, Value::NewArray())
          .Data("oTimerTask", xbase::MemberType::kAny)
          .Data("oLabelBand", xbase::MemberType::kAny)
          .Method("New",
                  [](O& o, Args args) {
                    // The parent stays null when the argument is missing or is not a control; New
                    // ignores it in any case.
                    std::shared_ptr<kit::XControl> parent;
                    if (!args.empty() && args[0].is_object()) {
                      parent = std::dynamic_pointer_cast<kit::XControl>(args[0].object_ref());
                    }
                    auto& task = static_cast<ShellTask&>(o);
                    task.New(parent);
                    // Answers the object itself, as a constructor of the language does.
                    return task.SelfValue();
                  })
          .Method("Activate",
                  [](O& o, Args) {
                    static_cast<ShellTask&>(o).Activate();
                    return Value();
                  })
          .Method("Enable",
                  [](O& o, Args) {
                    static_cast<ShellTask&>(o).Enable();
                    return Value();
                  })
          .Method("Disable",
                  [](O& o, Args) {
                    static_cast<ShellTask&>(o).Disable();
                    return Value();
                  })
          .Method("TaskCheck",
                  [](O& o, Args) {
                    static_cast<ShellTask&>(o).TaskCheck();
                    return Value();
                  })
          .Method("Reindex",
                  [](O& o, Args args) {
                    // Without a vIndex as the first argument, nothing is done; the source may be
                    // null.
                    auto* declaration = !args.empty() && args[0].is_object() ? dynamic_cast<vIndex*>(&args[0].object())
                                                                             : nullptr;
                    if (declaration != nullptr) static_cast<ShellTask&>(o).Reindex(*declaration, DataSourceArg(args, 1));
                    return Value();
                  })
          .Method("InsertComponent",
                  [](O& o, Args args) {
                    static_cast<ShellTask&>(o).InsertComponent(args.empty() ? Value() : args[0]);
                    return Value();
                  })
          .Method("RemoveComponent",
                  [](O& o, Args args) {
                    static_cast<ShellTask&>(o).RemoveComponent(args.empty() ? Value() : args[0]);
                    return Value();
                  })
          .Method("Free",
                  [](O& o, Args) {
                    static_cast<ShellTask&>(o).Free();
                    return Value();
                  })
          .Build();
  return info;
}

void ShellTask::New(const std::shared_ptr<kit::XControl>&) {}

void ShellTask::Activate() {
  // The timer is made only once, so a repeated Activate just re-enables.
  if (!timer_) {
    timer_ = std::make_shared<kit::XTimer>();
    timer_->SetInterval(interval_ms_);
    // The tick handler holds a weak pointer, so the timer does not keep the task alive, and ticks
    // after its destruction do nothing.
    std::weak_ptr<xbase::Object> weak = weak_from_this();
    timer_->SetEvent("OnTimer", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([weak](std::span<const Value>) {
                       if (auto self = std::static_pointer_cast<ShellTask>(weak.lock())) self->TaskCheck();
                       return Value();
                     }))));
    // Published so language code can reach the timer.
    Set("oTimerTask", timer_->SelfValue());
  }
  Enable();
}

void ShellTask::Enable() {
  // When the table cannot open, an already running timer is not stopped, but TaskCheck then
  // returns at once because enabled_ is false.
  if (!OpenTable()) {
    enabled_ = false;
    return;
  }
  enabled_ = true;
  // During a pass the timer is not started here.
  if (timer_ && !in_pass_) timer_->Start();
}

void ShellTask::Disable() {
  if (timer_) timer_->Stop();
  enabled_ = false;
  CloseTable();
}

void ShellTask::TaskCheck() {
  // Drops a tick that arrives while a pass is still running, so Pass never runs inside itself.
  if (!enabled_ || in_pass_) return;
  in_pass_ = true;
  // Keeps the object alive if the pass releases the last outside reference to it.
  auto keep_alive = shared_from_this();
  GuardedPass(class_name(), [this] { Pass(); });
  // Reached after an error too, because GuardedPass hands errors to the debug output instead of
  // letting them escape.
  in_pass_ = false;
}

void ShellTask::GuardedPass(std::string_view who, const std::function<void()>& pass) {
  xbase::GuardedStep(pass, [&](const xbase::ErrorRef& error) {
    os::DebugOutput(std::string(who) + ": " + error->description);
  });
}

// Pauses ticks while `show` runs; the timer restarts only if the task is still enabled, so a
// Disable inside `show` keeps it stopped.
void ShellTask::WithTimerStopped(const std::function<void()>& show) {
  if (timer_) timer_->Stop();
  show();
  if (timer_ && enabled_) timer_->Start();
}

void ShellTask::Reindex(const vIndex& declaration, const std::shared_ptr<TDataSource>& source) {
  MKREINDEX(declaration, source);
}

void ShellTask::InsertComponent(const Value& component) {
  Value list = Get("aComponents");
  if (!list.is_array()) list = Value::NewArray();
  for (const Value& held : list.array()) {
    // Components are compared by object identity, so the same object is held only once; values
    // that are not objects are always appended.
    if (held.is_object() && component.is_object() && &held.object() == &component.object()) return;
  }
  list.array().push_back(component);
  Set("aComponents", list);
}

void ShellTask::RemoveComponent(const Value& component) {
  Value list = Get("aComponents");
  // Only the first matching entry is removed.
  if (!list.is_array() || !component.is_object()) return;
  auto& items = list.array();
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->is_object() && &it->object() == &component.object()) {
      items.erase(it);
      break;
    }
  }
  Set("aComponents", list);
}

void ShellTask::Free() {
  // Disables first, so no tick runs while components end; they are ended last-inserted first, and
  // those without an End method are just dropped.
  Disable();
  Value list = Get("aComponents");
  if (list.is_array()) {
    auto& items = list.array();
    while (!items.empty()) {
      const Value last = items.back();
      items.pop_back();
      if (last.is_object() && last.object().HasMethod("End")) (void)last.object().Send("End", {});
    }
  }
  Set("aComponents", Value::NewArray());
}
