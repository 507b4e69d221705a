// Runs an operation again and again, each time with one more of its allocations failing, as SQLite's tests do, and
// tells what each run left that is wrong: an exception out of the stack or one that only its outermost guard caught, a
// value that is not what it should be, or a line that is not the one its owner writes when memory runs out.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// What a value or a PDU encodes; empty when it cannot.
template <class T>
std::vector<uint8_t> EncodingOf(const T& value) {
  std::vector<uint8_t> encoding(1 << 16);
  BACnetStackErrorContainer error;
  encoding.resize(value.Encode(encoding, error));
  return encoding;
}

// One run: `act` runs with an allocation failing; `check` runs after it, with every allocation succeeding, and
// answers what is wrong with what `act` left, or nothing.
struct Trial {
  std::function<void()> act;
  std::function<std::string()> check = [] { return std::string(); };
};

// Makes a fresh trial, while every allocation succeeds.
using Prepare = std::function<Trial()>;

struct Operation {
  std::string name;
  Prepare prepare;
};

// Whether the sweeper runs an operation whole, every allocation succeeding: a trial's check may then hold an answer
// that a failure may change to what the call gives.
bool IsRunWhole();

// `value` encoded into room for all of it: the octets `expected`, or none when an allocation that it asked for may
// have failed.
template <class T>
Operation Encoding(std::string name, std::shared_ptr<const T> value,
                   std::shared_ptr<const std::vector<uint8_t>> expected) {
  return {std::move(name), [value, expected] {
            auto output = std::make_shared<std::vector<uint8_t>>(expected->size() + 64);
            auto used = std::make_shared<size_t>(0);
            auto hasAllocated = std::make_shared<bool>(false);
            return Trial{[=] {
                           BACnetStackErrorContainer error;
                           const size_t before = FailingAllocator::GetCount();
                           *used = value->Encode(*output, error);
                           *hasAllocated = FailingAllocator::GetCount() != before;
                         },
                         [=]() -> std::string {
                           if (*used == 0 && !expected->empty()) {
                             // Run whole, it encodes what it encoded before, whatever memory its lines took in the
                             // log; with an allocation failing, it may encode nothing where it asked for memory.
                             if (IsRunWhole()) return "encodes nothing";
                             if (!*hasAllocated && FailingAllocator::kIsReplaced)
                               return "encodes nothing, and asked for no memory";
                           }
                           if (*used == 0) return {};
                           output->resize(*used);
                           return *output == *expected ? "" : "encodes " + ToHex(*output);
                         }};
          }};
}

// What the sweep ran, for its closing line.
struct Totals {
  size_t operations = 0;
  size_t allocations = 0;  // that the operations made, counted once each
  size_t failures = 0;     // runs with one of them failing
};

// Chooses, from the seed, which failures an operation runs with where it makes more allocations than the budget;
// STACK_OOM_SWEEP_SEED gives the seed, STACK_OOM_SWEEP_POINTS the budget ("all" for every allocation).
class Sweeper {
 public:
  Sweeper();
  Sweeper(const Sweeper&) = delete;
  Sweeper& operator=(const Sweeper&) = delete;
  ~Sweeper();

  // Runs it once whole, then once with each chosen allocation failing. Answers a line for each fault.
  std::vector<std::string> Run(const Operation& operation);

  uint64_t GetSeed() const { return seed_; }
  const Totals& GetTotals() const { return totals_; }

 private:
  struct Line {
    std::string method;
    std::string format;
    std::string message;
  };

  static void OnLine(const char* method, const char* file, int line, const char* format, const char* message);
  std::vector<size_t> ChoosePoints(const std::string& name, size_t allocations) const;
  // The first line that only the failure wrote must be the convention's "Out of memory", a line of the reporter table
  // or a class's own words; each line of the table that the failure wrote, the first or a later one, must be written
  // under a method that the table gives it.
  std::string CheckLines(const std::set<std::string>& whole) const;
  const std::set<std::string>* TableRowOf(const Line& line, std::string& row) const;

  uint64_t seed_;
  size_t budget_;
  std::map<std::string, std::set<std::string>> table_;
  std::map<std::string, std::string> ownCopyLines_;
  std::vector<Line> lines_;
  bool isRecording_ = false;
  Totals totals_;
};

// Runs each operation with the stack's lines going to a file, prints the totals and the faults that `isNotMendedYet`
// takes, and answers the others, at most three of each operation.
std::vector<std::string> SweepOperations(Sweeper& sweeper, const std::vector<Operation>& operations,
                                         const std::function<bool(const std::string&)>& isNotMendedYet);

}  // namespace QVRBACnetStack::OutOfMemorySweep
