#pragma once

#include <string>
#include <string_view>

namespace os {

// The debug output: diagnostic lines for developers and administrators, never shown to the
// user. Each call writes one line, appended to the debug file once one is set, else on standard
// error while that is switched on (the default; the application switches it off unless asked).
// Lines are single-byte text (code page 1252): the file receives them as given, standard error
// in UTF-8 (a line that is already valid UTF-8 goes out unchanged). The line goes out in one write (O_APPEND for the file), so lines of several
// threads or processes writing to the same place never interleave. A line that cannot be
// written is lost without notice.

// Writes text and a line feed (text is written as given; a trailing line feed is not doubled).
void DebugOutput(std::string_view text);

// Sends later lines to the file at path (a native path), created when missing; "" sends them
// back to standard error. The application sets it from its environment at start.
void SetDebugFile(const std::string& path);

// The debug file in use, "" for standard error.
std::string DebugFile();

// Whether lines go to standard error while no debug file is set; when off they are dropped.
void SetDebugToStandardError(bool on);
bool DebugToStandardError();

}  // namespace os
