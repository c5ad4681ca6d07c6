#include "platform/kit/app/x_app_data.h"

#include <string>

#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"

namespace kit {
namespace {

std::shared_ptr<XAppData>& CurrentSlot() {
  static std::shared_ptr<XAppData> current;
  return current;
}

}  // namespace

XAppData::XAppData(std::shared_ptr<const xbase::ClassInfo> class_info) : Object(std::move(class_info)) {}

XAppData::~XAppData() = default;

std::shared_ptr<const xbase::ClassInfo> XAppData::Class() {
  static const auto info = xbase::ClassBuilder<XAppData>("XAPPDATA").Build();
  return info;
}

std::shared_ptr<XAppData> XAppData::Initialize(const Factory& make) {
  std::shared_ptr<XAppData>& current = CurrentSlot();
  if (!current) current = make();
  return current;
}

std::shared_ptr<XAppData> XAppData::Current() { return CurrentSlot(); }

void XAppData::Release() {
  // Taken out of the slot first, so that a handler that asks for the settings object, or an
  // Initialize during the handler, does not see the one being closed.
  std::shared_ptr<XAppData> closing = std::move(CurrentSlot());
  CurrentSlot().reset();
  if (!closing) return;
  if (closing->on_close_.assigned()) {
    const xbase::Value sender = xbase::Value::FromObject(closing);
    xbase::GuardedStep([&] { closing->on_close_.Call(sender, {}); },
                       [](const xbase::ErrorRef& error) {
                         os::DebugOutput("XAppData OnClose: " + error->description + " " + error->operation);
                       });
  }
}

}  // namespace kit
