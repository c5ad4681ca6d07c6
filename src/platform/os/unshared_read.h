#pragma once

#include <cstddef>
#include <string>

#include "platform/os/status.h"

namespace os {

// Reads up to `max_bytes` of the file at `path` (a native path) without taking a share mode, so
// that it also sees a file that another open holds exclusively: the share modes of Env::OpenFile
// are marks that only other opens honour. Meant for a look at small files that are always
// replaced whole, never changed in place; what it reads may be a moment old.
Status ReadWithoutShareMode(const std::string& path, size_t max_bytes, std::string& bytes);

}  // namespace os
