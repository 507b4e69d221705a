// A suite of sweeps: one sweeper for all of its tests, whose seed it prints first.

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "stack/oom/Sweep.h"

namespace QVRBACnetStack::OutOfMemorySweep {

class SweepSuite : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Skips where the allocator cannot be made to fail.
  void SetUp() override;

  // Runs the operations that `make` gives, and fails the test where any has a fault; those that `isNotMendedYet`
  // knows are printed, and fail nothing. Tells at most a few faults of each operation, and the totals.
  void Sweep(const std::function<std::vector<Operation>()>& make,
             const std::function<bool(const std::string&)>& isNotMendedYet = nullptr);

  static Sweeper* sweeper_;
};

}  // namespace QVRBACnetStack::OutOfMemorySweep
