// A global operator new that counts the allocations of each thread and can be told to fail one, for the test programs
// that link it. AddressSanitizer keeps its checks of the memory that it hands out through malloc; the thread
// sanitizer brings an allocator of its own, and under it this is not built, and counts and fails nothing.

#pragma once

#include <cstddef>
#include <vector>

namespace QVRBACnetStack::FailingAllocator {

#if !defined(__SANITIZE_THREAD__)
inline constexpr bool kIsReplaced = true;
#else
inline constexpr bool kIsReplaced = false;
#endif

// How many allocations this thread has made.
size_t GetCount();
// This thread's nth allocation from now throws std::bad_alloc; 0 fails none.
void FailAt(size_t nth);
// Fails no more, and answers whether the allocation asked for has failed.
bool StopFailing();

// While recording, every counted allocation of this thread notes the return addresses of the calls on its stack, so
// that a test can tell which functions reached an allocation. The addresses are kept outside operator new.
void RecordStacks(bool isRecording);
// The distinct return addresses noted since the last call, and forgets them.
std::vector<void*> TakeStackAddresses();

// While one lives, this thread's allocations are neither counted nor failed: for a test's own bookkeeping in the
// middle of an operation that it is failing.
class Pause {
 public:
  Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;
  ~Pause();
};

}  // namespace QVRBACnetStack::FailingAllocator
