// A suite of sweeps: one sweeper for all of its tests, whose seed it prints first.

#pragma once

#include <gtest/gtest.h>

#include "stack/oom/Sweep.h"

namespace QVRBACnetStack::OutOfMemorySweep {

class SweepSuite : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Skips where the allocator cannot be made to fail.
  void SetUp() override;

  static Sweeper* sweeper_;
};

}  // namespace QVRBACnetStack::OutOfMemorySweep
