/*
 * Creates the three background services, stores each under its AppData member, and later finds
 * them again by that member through the kServices table. The start functions make and activate a
 * service. Pause and Resume act only on a stored ShellTask whose logical switch setting is true.
 * Release frees whatever task is stored, whatever its switch, and resets the member to an empty
 * Value.
 */
#include "shell/background_services.h"

#include <string_view>

#include "helpers/vappdata.h"
#include "platform/kit/app/x_component.h"
#include "shell/vcalendarcheck.h"
#include "shell/vmessenger.h"
#include "shell/vuserspresence.h"

namespace shell {

namespace {

using xbase::Value;

// Pairs the AppData member that holds a service with the logical setting that gates Pause and
// Resume for it.
struct Service {
  std::string_view member;
  std::string_view switch_name;
};

constexpr Service kServices[] = {
    {"oCalendar", "lCalendarEnabled"},
    {"oMessenger", "lMessenger"},
    {"oUsersOnLine", "lUserControlAccess"},
};

// A missing or non-logical setting counts as off, so Pause and Resume skip that service.
bool SwitchOn(std::string_view name) {
  const Value value = OptionalSetting(name);
  return value.is_logical() && value.logical();
}

// Null when the member is absent, is not an object, or holds an object that is not a ShellTask.
std::shared_ptr<ShellTask> ServiceOf(std::string_view member) {
  const Value value = OptionalSetting(member);
  return value.is_object() ? std::dynamic_pointer_cast<ShellTask>(value.object_ref()) : nullptr;
}

template <class T>
std::shared_ptr<T> Make(std::string_view member, const std::shared_ptr<kit::XControl>& parent) {
  auto service = std::make_shared<T>();
  service->New(parent);
  // Stored before the caller activates the service, so ServiceOf can already find it by its
  // member.
  AppData().Set(member, service->SelfValue());
  return service;
}

}  // namespace

void StartAgenda(const std::shared_ptr<kit::XControl>& rebar) { Make<VCalendarCheck>("oCalendar", rebar)->Activate(); }

void StartPresence(const std::shared_ptr<kit::XControl>& rebar) {
  auto presence = Make<VUsersPresence>("oUsersOnLine", rebar);
  presence->Activate();
  presence->TaskCheck(true);
}

void StartMessenger(const std::shared_ptr<kit::XControl>& status_bar) {
  auto messenger = Make<vMessenger>("oMessenger", status_bar);
  const Value user = OptionalSetting("TAppUser");
  if (user.is_object() && user.object().HasMember("cName")) messenger->Set("cIAm", user.object().Get("cName"));
  messenger->Activate();
}

void PauseBackgroundServices() {
  for (const Service& service : kServices) {
    if (auto task = ServiceOf(service.member); task && SwitchOn(service.switch_name)) task->Disable();
  }
}

void ResumeBackgroundServices() {
  for (const Service& service : kServices) {
    if (auto task = ServiceOf(service.member); task && SwitchOn(service.switch_name)) task->Enable();
  }
}

void ReleaseBackgroundServices() {
  for (const Service& service : kServices) {
    if (auto task = ServiceOf(service.member)) task->Free();
    // Only a member that exists is reset; a member that was never set stays absent.
    if (AppData().HasMember(service.member)) AppData().Set(service.member, Value());
  }
}

}  // namespace shell
