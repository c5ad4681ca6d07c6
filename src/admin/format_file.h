#pragma once

#include <string>
#include <string_view>

#include "platform/os/env.h"

// The print-format file a list window's format panel names, as the panel's editor opens it.

namespace admin {

// Whether `name` (code page 1252, as the panel shows it, trimmed) names a file directly inside
// the formats folder: not empty, no "/" or "\", no drive (":"), no ".." anywhere, and not ".".
bool IsPlainFormatName(std::string_view name);

// The native path of the format file `name` in the formats folder (AppData:DIR_Formatos), which
// is created empty (with the folder) when missing, so that an editor can open it. "" when the
// name is not plain (IsPlainFormatName) or the file cannot be created.
std::string PrepareFormatFile(std::string_view name, os::Env& env = *os::Env::Default());

}  // namespace admin
