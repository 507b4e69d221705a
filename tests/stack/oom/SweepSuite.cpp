/*
 * Turns the sweeps of a suite's tests into one expectation each, with a single sweeper shared by
 * them all. The sweeper lives from before the first test until after the last, so its totals grow
 * from test to test. A sweep makes its operations, runs them in order, sets aside the faults its
 * caller knows and gathers the rest; it prints and judges once the log capture has ended.
 */
#include "stack/oom/SweepSuite.h"

#include <cstdio>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "support/LogCapture.h"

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

void SweepSuite::Sweep(const std::function<std::vector<Operation>()>& make,
                       const std::function<bool(const std::string&)>& isNotMendedYet) {
  std::vector<std::string> faults;
  std::vector<std::string> notMended;
  size_t faulty = 0;
  // The totals run on over the suite, so this copy is subtracted below to leave what this sweep
  // did.
  const Totals before = sweeper_->GetTotals();
  {
    // The stack's lines go to a file rather than to the test's output.
    LogCapture log;
    const std::vector<Operation> operations = make();
    for (const Operation& operation : operations) {
      std::vector<std::string> found = sweeper_->Run(operation);
      // Known faults go before the cut to three, so they crowd out no new one, and an operation
      // with no others does not count as faulty.
      std::erase_if(found, [&](const std::string& fault) {
        if (!isNotMendedYet || !isNotMendedYet(fault)) return false;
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

}  // namespace QVRBACnetStack::OutOfMemorySweep
