#pragma once

#include <functional>

namespace kit {

// Sounds a tone of `hertz` for `milliseconds` (the grids' miss tone is 200 Hz for 5 ms; 0, 0 is
// the system's plain beep). Every beep of the kit goes through here.
void Beep(int hertz = 0, int milliseconds = 0);

// Replaces the sound with `hook` (tests count beeps); an empty hook brings the sound back.
void SetBeepHook(std::function<void(int hertz, int milliseconds)> hook);

}  // namespace kit
