/*
 * Asks the object stored as TAppUser in the application data a yes-or-no question by sending it a
 * named method. The three checks below all go through LoggedUserAnswers, which turns a missing
 * member, a non-object, an unknown method, a non-logical answer or a raised error into false.
 */
#include "shell/logged_user.h"

#include <string>

#include "helpers/vappdata.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/object.h"

namespace shell {

using xbase::Value;

bool LoggedUserAnswers(std::string_view method, std::span<const Value> args) {
  bool yes = false;
  xbase::GuardedStep(
      [&] {
        VAppData& settings = AppData();
        if (!settings.HasMember("TAppUser")) return;
        const Value user = settings.Get("TAppUser");
        if (!user.is_object() || !user.object().HasMethod(method)) return;
        const Value answer = user.object().Send(method, args);
        // Only a logical .T. counts; a number or a text answer is false.
        yes = answer.is_logical() && answer.logical();
      },
      [&](const xbase::ErrorRef& error) {
        os::DebugOutput("Usuario: " + std::string(method) + ": " + error->description);
      });
  return yes;
}

bool LoggedUserIsSupervisor() { return LoggedUserAnswers("UsrSupervisor"); }

bool LoggedUserIsGeneral() { return LoggedUserAnswers("UsrGeneral"); }

bool LoggedUserHoldsRight(int number) {
  const Value right[] = {Value::Integer(number)};
  return LoggedUserAnswers("ItemEnabled", right);
}

}  // namespace shell
