#pragma once

#include <optional>

namespace kit {

// Whether the Caps Lock key is switched on now. Under the X11 platform plugin ("xcb") the
// keyboard state of the display Qt uses is asked (its locked modifiers); on any other platform
// (offscreen, Wayland) the answer is false. A state set for testing answers instead.
bool CapsLockOn();

// Makes CapsLockOn answer `state` (nullopt: ask the display again).
void SetCapsLockForTesting(std::optional<bool> state);

}  // namespace kit
