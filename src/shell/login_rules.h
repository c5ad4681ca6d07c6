#pragma once

#include <string_view>

#include <QString>

class VUser;

// The rules of the log-in and of the first user, without any window.

namespace shell {

enum class LogInOutcome {
  kAccepted,       // the password matched
  kHeldElsewhere,  // another station holds the user's file: the user is logged in there
  kDamaged,        // the user's file is damaged
  kRefused,        // a wrong password, or a file that is missing or cannot be read
};

// Reads the user `name` exclusively and checks `typed` against it, closing the file in every
// case. An accepted log-in on a file older than "4.0" rewrites the file with `typed` recorded
// anew, every other byte kept; when that fails the file stays as it was (a debug line says so)
// and the log-in stands.
LogInOutcome CheckLogIn(VUser& user, std::string_view name, std::string_view typed);

// The message for an outcome other than kAccepted.
QString LogInMessage(LogInOutcome outcome);

// How long the answer to the n-th refused password waits: 1, 2, 4, then 8 seconds.
int RefusalPauseMs(int refusals);

// The message for a failed Lock of the logged-in user (nStatus `status`, not 0).
QString LockFailureMessage(int status);

// Why the first user cannot be saved as typed ("" when he can): a name that cannot be a user's,
// a user that exists already, an empty password, or a confirmation that differs.
QString FirstUserProblem(std::string_view name, std::string_view password, std::string_view confirmation);

// Saves the first user: `name` at level 5 with every right and `password`. Answers the Windows
// error code of the failure, 0 when saved.
int SaveFirstUser(std::string_view name, std::string_view password);

inline constexpr int kMaxPasswordLength = 12;

}  // namespace shell
