// The refusals of a COV value's setter, made while the log holds their lines, as a notification built inside a held
// step would make them: each answers false and leaves the value that the setter held as it was, whatever memory a
// held line could not have. And list entries matched against values held as their encoding: memory that runs out may
// make a match answer that two equal values differ, never that two values that differ match.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Sweep.h"
#include "stack/services/cov/BACnetCovValue.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class ReviewedServicesDoorsSweep : public OutOfMemory {};

// A REAL of the value's own, made while every allocation succeeds; not valid where `valid` is false.
std::unique_ptr<BACnetAbstractSyntaxType> MadeValue(bool valid) {
  const FailingAllocator::Pause pause;
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  EXPECT_TRUE(value->Emplace<BACnetPrimitiveREAL>(2.5f));
  if (!valid) value->SetValid(false);
  return value;
}

const Calls<BACnetCovValue> kCovValueRefusals = {
    [](BACnetCovValue& value) -> int64_t { return value.SetCovValue(PropertyId::presentValue, nullptr); },
    [](BACnetCovValue& value) -> int64_t { return value.SetCovValue(PropertyId::presentValue, MadeValue(false)); },
    [](BACnetCovValue& value) -> int64_t {
      return value.SetCovValue(PropertyId::statusFlags, MadeValue(true), 3, BACnetPrimitiveTIME(25, 0, 0, 0));
    },
};

void Held(BACnetCovValue& value) {
  EXPECT_TRUE(
      value.SetCovValue(PropertyId::presentValue, MadeValue(true), std::nullopt, BACnetPrimitiveTIME(12, 30, 0, 0)));
}

TEST_F(ReviewedServicesDoorsSweep, CovValueRefusedWhileLinesAreHeld) {
  {
    // Each is refused, and the value held stays, with no failure too.
    BACnetCovValue value;
    Held(value);
    const std::string before = ShownBy(value);
    EXPECT_EQ(AnswersOf(value, kCovValueRefusals), "0 0 0 ");
    EXPECT_EQ(ShownBy(value), before);
  }
  Sweep([] {
    return std::vector<Operation>{Refusal<BACnetCovValue>(
        "a COV value given no value, one that is not valid and a time out of range", Held, kCovValueRefusals)};
  });
}

// A container that holds `text` built, and one that holds it as its encoding.
std::shared_ptr<BACnetAbstractSyntaxType> Holding(const std::string& text, bool encoded) {
  const FailingAllocator::Pause pause;
  auto container = std::make_shared<BACnetAbstractSyntaxType>();
  const BACnetPrimitiveCharSTRING value(text);
  EXPECT_TRUE(encoded ? container->InsertEncodedObject(value) : container->InsertObjectAndTakeControl(CloneOf(value)));
  return container;
}

TEST_F(ReviewedServicesDoorsSweep, ListEntriesMatchedAgainstTheirEncodings) {
  const std::string text = "a text that is longer than any short string holds";
  struct Pair {
    std::shared_ptr<BACnetAbstractSyntaxType> built;
    std::shared_ptr<BACnetAbstractSyntaxType> encoded;
    bool equal;
  };
  const std::vector<Pair> pairs = {{Holding(text, false), Holding(text, true), true},
                                   {Holding(text, false), Holding(text + "!", true), false},
                                   {Holding(text + "!", false), Holding(text, true), false}};
  for (const Pair& pair : pairs) {
    EXPECT_EQ(pair.built->MatchesListEntry(*pair.encoded), pair.equal);
    EXPECT_EQ(pair.encoded->MatchesListEntry(*pair.built), pair.equal);
  }
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Pair& pair : pairs) {
      const auto before = std::make_shared<const std::string>(ToHex(EncodingOf(*pair.built)) + " / " +
                                                              ToHex(EncodingOf(*pair.encoded)));
      operations.push_back({std::string(pair.equal ? "an entry matched against its own encoding"
                                                   : "an entry matched against the encoding of another"),
                            [pair, before] {
                              auto answers = std::make_shared<std::pair<bool, bool>>();
                              return Trial{[=] {
                                             *answers = {pair.built->MatchesListEntry(*pair.encoded),
                                                         pair.encoded->MatchesListEntry(*pair.built)};
                                           },
                                           [=]() -> std::string {
                                             if (!pair.equal && (answers->first || answers->second))
                                               return "matches another value";
                                             const std::string after = ToHex(EncodingOf(*pair.built)) + " / " +
                                                                       ToHex(EncodingOf(*pair.encoded));
                                             return after == *before ? "" : "left the values as " + after;
                                           }};
                            }});
    }
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
