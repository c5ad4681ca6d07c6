#pragma once

// Replaces the global allocation functions of the one test program whose test file includes this
// header (include it in one file per program only): every form of new and delete goes through
// two functions that file defines, so that a test can fail an allocation or limit the memory
// held. They must allocate with malloc and release with free, so that the address sanitizer
// still checks every block.
//
//   void* testing_support::AllocateBlock(size_t size, size_t alignment);  // nullptr: failed
//   void testing_support::ReleaseBlock(void* memory);                      // memory may be null

#include <cstddef>
#include <new>

namespace testing_support {

void* AllocateBlock(size_t size, size_t alignment);
void ReleaseBlock(void* memory);

inline void* AllocateBlockOrThrow(size_t size, size_t alignment) {
  if (void* memory = AllocateBlock(size, alignment)) return memory;
  throw std::bad_alloc();
}

}  // namespace testing_support

void* operator new(size_t size) { return testing_support::AllocateBlockOrThrow(size, 0); }
void* operator new[](size_t size) { return testing_support::AllocateBlockOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
  return testing_support::AllocateBlockOrThrow(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return testing_support::AllocateBlockOrThrow(size, size_t(alignment));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return testing_support::AllocateBlock(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return testing_support::AllocateBlock(size, 0); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return testing_support::AllocateBlock(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return testing_support::AllocateBlock(size, size_t(alignment));
}
void operator delete(void* memory) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete[](void* memory) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete(void* memory, size_t) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete[](void* memory, size_t) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { testing_support::ReleaseBlock(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  testing_support::ReleaseBlock(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  testing_support::ReleaseBlock(memory);
}
