#include "platform/FreedMemory.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

namespace {

size_t FreeInHeap() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.fordblks;
}

}  // namespace

void GiveBackFreedMemory() { malloc_trim(0); }

void KeepLargeBlocksOutOfHeaps() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

FreedMemory::FreedMemory(Clock clock, Measure measure, GiveBack giveBack)
    : clock_(std::move(clock)),
      measure_(measure ? std::move(measure) : FreeInHeap),
      giveBack_(giveBack ? std::move(giveBack) : GiveBackFreedMemory) {}

// The free blocks stay free after they are given back, as far as the allocator counts: what counts is how many more
// lie free than when it last gave back.
void FreedMemory::Service() {
  const auto now = clock_();
  if (now < nextCheck_) return;
  nextCheck_ = now + kCheckPeriod;
  const size_t free = measure_();
  leastFree_ = std::min(leastFree_, free);
  if (free < leastFree_ + kWorthGivingBack) return;
  giveBack_();
  leastFree_ = free;
}
