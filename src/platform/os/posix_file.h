#pragma once

#include <memory>
#include <string>

#include "platform/os/env.h"
#include "platform/os/status.h"

namespace os {

// Used inside this folder only: Env::OpenFile of the real environment. Opens with O_CLOEXEC,
// refuses folders (kAccess), applies the share mode (share_mode.h) and only then empties the
// file for Create::kTruncate, so that a refused open never destroys another open's data.
Status OpenPosixFile(const std::string& path, const OpenOptions& options, std::unique_ptr<File>& file);

// Env::OpenFileInFolder of the real environment: openat on the opened folder with O_NOFOLLOW and
// O_NONBLOCK, then fstat; only a regular file goes on to the share mode, as OpenPosixFile.
Status OpenPosixFileInFolder(const std::string& folder, const std::string& name, const OpenOptions& options,
                             std::unique_ptr<File>& file);

}  // namespace os
