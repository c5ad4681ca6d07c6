#pragma once

#include <span>
#include <string_view>

#include "platform/xbase/value.h"

// Questions to the logged-in user (AppData:TAppUser, a VUser or whatever the run put there),
// each answered false when nobody is logged in, when the user does not answer, or on any error
// (which goes to the debug output): no question to the user ever stops the caller.
namespace shell {

// Whether the user's `method` (UsrSupervisor, UsrGeneral, ItemEnabled, ...) answers .T. to `args`.
bool LoggedUserAnswers(std::string_view method, std::span<const xbase::Value> args = {});
// The user's level tests.
bool LoggedUserIsSupervisor();
bool LoggedUserIsGeneral();
// Whether the user holds right `number` (ItemEnabled).
bool LoggedUserHoldsRight(int number);

}  // namespace shell
