// The fixture of every sweep: one sweeper for the program, and the faults that each sweep finds, less those not mended
// yet, which it prints.

#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/oom/Sweep.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// A fault that the sweep finds and that is not mended yet: printed, failing nothing.
bool IsNotMendedYet(const std::string& fault);

class OutOfMemory : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sweeper_ = new Sweeper;
    std::printf("Out-of-memory sweep: seed %llu (STACK_OOM_SWEEP_SEED=%llu runs the same allocations again)\n",
                static_cast<unsigned long long>(sweeper_->GetSeed()),
                static_cast<unsigned long long>(sweeper_->GetSeed()));
  }
  static void TearDownTestSuite() {
    delete sweeper_;
    sweeper_ = nullptr;
  }

  void SetUp() override {
    if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  }

  // The faults, at most a few of each operation told, and the totals.
  void Sweep(const std::function<std::vector<Operation>()>& make) {
    std::vector<std::string> faults;
    std::vector<std::string> notMended;
    size_t faulty = 0;
    const Totals before = sweeper_->GetTotals();
    {
      // The stack's lines go to a file rather than to the test's output.
      LogCapture log;
      const std::vector<Operation> operations = make();
      for (const Operation& operation : operations) {
        std::vector<std::string> found = sweeper_->Run(operation);
        std::erase_if(found, [&](const std::string& fault) {
          if (!IsNotMendedYet(fault)) return false;
          notMended.push_back(fault);
          return true;
        });
        faulty += !found.empty();
        for (size_t index = 0; index < found.size() && index < 3; ++index) faults.push_back(std::move(found[index]));
        log.Take();
      }
    }
    const Totals& after = sweeper_->GetTotals();
    std::printf("%zu operations, %zu allocations, %zu runs with one failing\n", after.operations - before.operations,
                after.allocations - before.allocations, after.failures - before.failures);
    for (const std::string& fault : notMended) std::printf("not mended yet: %s\n", fault.c_str());
    std::string told;
    for (const std::string& fault : faults) told += "\n  " + fault;
    EXPECT_EQ(faulty, 0u) << "operations with faults (seed " << sweeper_->GetSeed() << "):" << told;
  }

  static inline Sweeper* sweeper_ = nullptr;
};

}  // namespace QVRBACnetStack::OutOfMemorySweep
