#include "stack/oom/SweepSuite.h"

#include <cstdio>

#include "allocator/FailingAllocator.h"

namespace QVRBACnetStack::OutOfMemorySweep {

Sweeper* SweepSuite::sweeper_ = nullptr;

void SweepSuite::SetUpTestSuite() {
  sweeper_ = new Sweeper;
  std::printf("Out-of-memory sweep: seed %llu (STACK_OOM_SWEEP_SEED=%llu runs the same allocations again)\n",
              static_cast<unsigned long long>(sweeper_->GetSeed()),
              static_cast<unsigned long long>(sweeper_->GetSeed()));
}

void SweepSuite::TearDownTestSuite() {
  delete sweeper_;
  sweeper_ = nullptr;
}

void SweepSuite::SetUp() {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
