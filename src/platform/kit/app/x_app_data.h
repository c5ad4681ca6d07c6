#pragma once

#include <functional>
#include <memory>

#include "platform/kit/app/event_binding.h"
#include "platform/xbase/object.h"

namespace kit {

// The settings base: a non-visual object that holds the settings and the shared run-time state
// of the process. The process has at most one, the current settings object.
//
// Members are named without regard to case ("DIR_Datos", "DIR_DATOS" and "dir_datos" are one
// member), declared by a derived class or added to the one object at run time with AddData. A
// member that was never declared nor added cannot be read or written: Get and Set raise
// xbase::Error (kNoVarMethod), so code that reads an optional member asks HasMember first.
//
// A derived class passes its own ClassInfo, built on Class():
//
//   xbase::ClassBuilder<MySettings>("MYSETTINGS", kit::XAppData::Class()).Data(...).Build();
//
// Not thread-safe: the settings object belongs to the thread that runs the windows.
class XAppData : public xbase::Object {
 public:
  using Factory = std::function<std::shared_ptr<XAppData>()>;

  explicit XAppData(std::shared_ptr<const xbase::ClassInfo> class_info = Class());
  ~XAppData() override;

  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Answers the current settings object. When there is none, `make` creates it and it becomes
  // the current one; when there is one, `make` is not called and the existing one is answered.
  static std::shared_ptr<XAppData> Initialize(const Factory& make);
  // The current settings object, or nullptr before the first Initialize.
  static std::shared_ptr<XAppData> Current();
  // Shut-down: raises OnClose on the current object (with the object as sender) and lets it go,
  // so that the next Initialize creates a new one. A handler that raises is written to the
  // debug output; it does not stop the release. Nothing happens when there is no current object.
  static void Release();

  // The OnClose event (oSender), raised by Release.
  void SetOnClose(Handler handler) { on_close_ = std::move(handler); }
  const Handler& on_close() const { return on_close_; }

 private:
  Handler on_close_;
};

}  // namespace kit
