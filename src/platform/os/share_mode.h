#pragma once

#include <cstdint>
#include <string>

#include "platform/os/env.h"
#include "platform/os/status.h"

namespace os {

// Used inside this folder only: the Windows share modes on top of Linux open-file-description
// locks. See share_mode.cpp for the byte layout and the protocol.

// The first byte of the reserved lock region. Byte-range locks of callers (File::TryLock) must
// end before it.
inline constexpr uint64_t kShareRegionStart = 0x4000000000000000ULL;

// Whether whole-file flock() marks may be taken on a file system of this statfs type. On local
// file systems flock() and byte-range locks are independent; NFS and SMB/CIFS mounts emulate
// flock() as a byte-range lock over the whole file, which would refuse every record lock (and,
// on SMB, every read and write) of the other stations.
bool FlockMarksSafe(long file_system_type);

// Takes the share-mode marks of one open on descriptor fd (opened for reading, or for reading
// and writing when access says so) and checks them against every other open of the file, in
// this process or any other. kSharing (os_error kSharingViolation) when either side's mode
// forbids the other; the marks are then released again. The marks belong to the open file
// description and go away when it is closed. Beside them, on a local file system, a flock() mark
// as other xBase engines on Linux take: LOCK_EX for kExclusive, LOCK_SH otherwise; an open that
// either refuses is refused.
Status AcquireShareMode(int fd, Access access, Share share, const std::string& path);

}  // namespace os
