#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/os/env.h"

// The print-format files of the formats folder (AppData:DIR_Formatos): the main format, its
// includes and the format a list window's panel hands to the editor.

namespace admin {

// Whether `name` (code page 1252, as the panel shows it, trimmed) names a file directly inside
// the formats folder: not empty, no "/" or "\", no drive (":"), no ".." anywhere, and not ".".
bool IsPlainFormatName(std::string_view name);

// The native path of the format file `name` in the formats folder, or "" when the name is not
// plain (IsPlainFormatName). The name alone decides: what stands there is judged when it is
// opened (OpenFormatFile).
std::string FormatFilePath(std::string_view name, os::Env& env = *os::Env::Default());

// The one way a print-format file is opened, whether it is read (the main format, an include) or
// created (a missing one, for the editor): the file at the native path `path` is opened inside
// its folder and judged on what was opened, never on a second look at its name. A link is never
// followed (kInvalid: even one that leads to another format of the folder), and anything but a
// plain file (a pipe, a device, a folder) is refused (kInvalid) at once, before a byte is read.
// Create::kCreateNew makes a new empty file (kExists when anything, a link included, stands
// there); every other `create` opens an existing file for reading.
os::Status OpenFormatFile(const std::string& path, os::Create create, std::unique_ptr<os::File>& file,
                          os::Env& env = *os::Env::Default());

// The native path of the format file `name` in the formats folder, which is created empty (with
// the folder) when missing, so that an editor can open it. "" when the name is not plain, or
// what stands there is no plain file (OpenFormatFile), or the file cannot be created.
std::string PrepareFormatFile(std::string_view name, os::Env& env = *os::Env::Default());

}  // namespace admin
