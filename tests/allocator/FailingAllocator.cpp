#include "allocator/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t allocationCount = 0;
// Counts down with every allocation; the one that brings it to 0 fails. 0 fails none.
thread_local size_t allocationsToFailure = 0;
thread_local unsigned pauses = 0;

}  // namespace

namespace QVRBACnetStack::FailingAllocator {

size_t GetCount() { return allocationCount; }

void FailAt(size_t nth) { allocationsToFailure = nth; }

bool StopFailing() {
  const bool hasFailed = allocationsToFailure == 0;
  allocationsToFailure = 0;
  return hasFailed;
}

Pause::Pause() { ++pauses; }

Pause::~Pause() { --pauses; }

}  // namespace QVRBACnetStack::FailingAllocator

#if !defined(__SANITIZE_THREAD__)
[[gnu::noinline]] void* operator new(size_t size) {
  if (pauses == 0) {
    ++allocationCount;
    if (allocationsToFailure != 0 && --allocationsToFailure == 0) throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }
// AddressSanitizer gives each of these its own definition, which would neither count nor fail.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#endif
