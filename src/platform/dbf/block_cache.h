#pragma once

#include <cstddef>
#include <memory>

#include "platform/os/env.h"

namespace dbf {

// A file read through a cache of fixed-size blocks, for a file this open has to itself (an
// exclusive open): nobody else writes it, so what was read stays what the file holds.
//
// Reads up to one block long are served from the cache. A miss loads the whole block when the
// read before was in the same block (a scan in record order, or a walk over records that lie
// close together); a miss that jumped there from elsewhere (a walk in another order over
// scattered records) reads its own bytes only, so that such a walk does not load the file; longer
// reads, ReadSomeAt and everything else go to the file. Writes go to the file first (write
// through), then into the cached blocks they touch, so the cache never holds what the file does
// not; a write that fails, or that lands past a block's known end, drops the blocks it touches,
// and Truncate drops them all. At most `capacity_bytes` are cached; the least recently used block
// goes first (clock order).
std::unique_ptr<os::File> NewBlockCachedFile(std::unique_ptr<os::File> file, size_t block_bytes = 32 * 1024,
                                             size_t capacity_bytes = 32 * 1024 * 1024);

}  // namespace dbf
