#pragma once

#include <string>
#include <string_view>

#include "platform/os/env.h"

// The print-format file a list window's format panel names, as the panel's editor opens it.

namespace admin {

// Whether `name` (code page 1252, as the panel shows it, trimmed) names a file directly inside
// the formats folder: not empty, no "/" or "\", no drive (":"), no ".." anywhere, and not ".".
bool IsPlainFormatName(std::string_view name);

// The include rule, which every file read or created for a print format follows (the main
// format, its includes, the format an editor opens): `name` is plain (IsPlainFormatName) and
// the file's real path (links followed) lies inside the formats folder (AppData:DIR_Formatos).
// Answers the file's native path in that folder, or "" when the name is not plain or names a
// link that leads outside the folder or to nothing (a file created through a dangling link would
// appear wherever it points). A missing file that is no link passes: its path is answered.
std::string FormatFilePath(std::string_view name, os::Env& env = *os::Env::Default());

// The native path of the format file `name` in the formats folder (AppData:DIR_Formatos), which
// is created empty (with the folder) when missing, so that an editor can open it. "" when the
// name breaks the include rule (FormatFilePath) or the file cannot be created.
std::string PrepareFormatFile(std::string_view name, os::Env& env = *os::Env::Default());

}  // namespace admin
