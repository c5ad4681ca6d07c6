#pragma once

#include <functional>
#include <string_view>

namespace helpers {

// The stop box (an error message with an OK button) as the helpers below the screen layer see
// it. The message-box layer installs the real dialog at start; until then, whenever the hook is
// cleared, and while an expression from outside the program is evaluated (a key, condition,
// filter or print format: see xbase::EvaluatingSafeText), the message goes to the debug output
// as one line "title: text".
//
// Texts are code-page-1252 bytes, as the run time holds them.
using StopBoxHook = std::function<void(std::string_view text, std::string_view title)>;

// Installs `hook` (an empty function restores the debug line). Call at start-up, before other
// threads show messages.
void SetStopBoxHook(StopBoxHook hook);

// Shows the stop box through the installed hook.
void ShowStopBox(std::string_view text, std::string_view title);

}  // namespace helpers
