#pragma once

// Memory that runs out when a test says so: replaces the global allocation functions of the test
// program with ones that fail whenever AllocationFails(), which the one test file that includes
// this header defines, answers true. They allocate with malloc and free with free, so the address
// sanitizer still checks every block. (A limit on the address space cannot serve: the sanitizer
// reserves far more.) Include it in one file of a program only.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testing_support {

// Called before every allocation, on the thread that allocates.
bool AllocationFails();

inline void* Allocate(size_t size, size_t alignment) {
  if (AllocationFails()) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

inline void* AllocateOrThrow(size_t size, size_t alignment) {
  if (void* memory = Allocate(size, alignment)) return memory;
  throw std::bad_alloc();
}

}  // namespace testing_support

void* operator new(size_t size) { return testing_support::AllocateOrThrow(size, 0); }
void* operator new[](size_t size) { return testing_support::AllocateOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
  return testing_support::AllocateOrThrow(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return testing_support::AllocateOrThrow(size, size_t(alignment));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return testing_support::Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return testing_support::Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return testing_support::Allocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return testing_support::Allocate(size, size_t(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
