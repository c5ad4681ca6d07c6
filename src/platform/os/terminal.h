#pragma once

#include <string>
#include <string_view>

namespace os {

// Standard input of a command-line program.

// Whether standard input is a terminal.
bool StandardInputIsTerminal();

// Reads one line of standard input into `line`, without its line end. On a terminal `prompt` is
// written to standard error first and the typed characters are not echoed. False at the end of
// input with nothing read.
bool ReadInputLine(std::string_view prompt, bool hide_typing, std::string& line);

}  // namespace os
