#pragma once

#include <string>

#include "platform/os/status.h"

namespace os {

// Whether another open of the file denies reading it (an exclusive open, or one that denies
// reading), found without opening the file in any share mode: the probe takes no mark and no
// lock, so an exclusive open that another process tries at the same instant is never refused
// because of it. `held` is set on success; a missing or unreadable file is an error status.
Status ProbeReadDenied(const std::string& path, bool& held);

}  // namespace os
