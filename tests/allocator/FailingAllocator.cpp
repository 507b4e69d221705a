#include "allocator/FailingAllocator.h"

#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

thread_local size_t allocationCount = 0;
// Counts down with every allocation; the one that brings it to 0 fails. 0 fails none.
thread_local size_t allocationsToFailure = 0;
thread_local unsigned pauses = 0;

// A set of addresses in memory of its own, open addressing with 0 for an empty slot, so that noting an address never
// comes back into operator new.
class AddressSet {
 public:
  void Insert(uintptr_t address) {
    if ((size_ + 1) * 2 > capacity_) Grow();
    size_t slot = Hash(address) & (capacity_ - 1);
    while (slots_[slot] != 0) {
      if (slots_[slot] == address) return;
      slot = (slot + 1) & (capacity_ - 1);
    }
    slots_[slot] = address;
    ++size_;
  }
  std::vector<void*> Take() {
    std::vector<uintptr_t> held;
    for (size_t slot = 0; slot < capacity_; ++slot) {
      if (slots_[slot] != 0) held.push_back(slots_[slot]);
    }
    std::free(slots_);
    slots_ = nullptr;
    capacity_ = size_ = 0;
    std::vector<void*> addresses;
    for (const uintptr_t address : held) addresses.push_back(reinterpret_cast<void*>(address));
    return addresses;
  }

 private:
  static size_t Hash(uintptr_t address) { return (address >> 2) * 0x9E3779B97F4A7C15ull >> 16; }
  void Grow() {
    uintptr_t* old = slots_;
    const size_t oldCapacity = capacity_;
    capacity_ = capacity_ ? capacity_ * 2 : 4096;
    slots_ = static_cast<uintptr_t*>(std::calloc(capacity_, sizeof(uintptr_t)));
    if (!slots_) std::abort();
    size_ = 0;
    for (size_t slot = 0; slot < oldCapacity; ++slot) {
      if (old[slot] != 0) Insert(old[slot]);
    }
    std::free(old);
  }

  uintptr_t* slots_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

thread_local bool isRecordingStacks = false;
thread_local bool isInBacktrace = false;
thread_local AddressSet stackAddresses;

void NoteStack() {
  constexpr int kDeepest = 128;
  void* frames[kDeepest];
  isInBacktrace = true;
  const int depth = backtrace(frames, kDeepest);
  isInBacktrace = false;
  // The first is this function's own.
  for (int frame = 1; frame < depth; ++frame) stackAddresses.Insert(reinterpret_cast<uintptr_t>(frames[frame]));
}

}  // namespace

namespace QVRBACnetStack::FailingAllocator {

size_t GetCount() { return allocationCount; }

void FailAt(size_t nth) { allocationsToFailure = nth; }

bool StopFailing() {
  const bool hasFailed = allocationsToFailure == 0;
  allocationsToFailure = 0;
  return hasFailed;
}

void RecordStacks(bool isRecording) {
  if (isRecording) {
    // The first backtrace loads the unwinder, which allocates: done here, where it is neither noted nor counted.
    const Pause pause;
    void* frame;
    backtrace(&frame, 1);
  }
  isRecordingStacks = isRecording;
}

std::vector<void*> TakeStackAddresses() {
  const Pause pause;
  return stackAddresses.Take();
}

Pause::Pause() { ++pauses; }

Pause::~Pause() { --pauses; }

}  // namespace QVRBACnetStack::FailingAllocator

#if !defined(__SANITIZE_THREAD__)
[[gnu::noinline]] void* operator new(size_t size) {
  if (pauses == 0 && !isInBacktrace) {
    ++allocationCount;
    if (isRecordingStacks) NoteStack();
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
