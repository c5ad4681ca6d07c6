#pragma once

#include <string>

#include "platform/xbase/value.h"

// What the main frame does for the steps whose windows are not part of the program yet: the
// splash, the log-in with the lock on the user's file, and the working-date dialog. Each is
// named for what it stands in for, so that the real window replaces exactly one call.

// The splash's message line: the text goes to the debug output.
void StandInSplashMessage(const std::string& text);

// The working-date dialog: the kit's date box, asking for one date.
bool StandInWorkingDate(xbase::Date& date);
