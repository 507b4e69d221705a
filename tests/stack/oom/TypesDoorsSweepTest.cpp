// The ways into the values of control, time, addressing, references and the tables that ask only what a value holds:
// each answers from the value's own fields and never asks for memory, on an empty value and on every sample of its
// class. Beside them, a priority array compared with one whose slot holds the same values as octets, which must encode
// one side to compare it with the other.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/BACnetMessageClass.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetHostAddress.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/authorization/BACnetObjectSelector.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/BACnetTimerStateChangeValue.h"
#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/cov/BACnetClientCOV.h"
#include "stack/types/cov/BACnetCovReference.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/logs/BACnetLogRecord.h"
#include "stack/types/properties/BACnetPropertyValue.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "stack/types/time/BACnetTimeValue.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Adds nothing to its base, whose Sweep the tests below call; a name of its own lets them be run
// as a suite by themselves.
class TypesDoorsSweep : public OutOfMemory {};

// An empty value of the class, and each sample whose datatype makes one, decoded.
template <class T>
std::vector<std::shared_ptr<const T>> ValuesOf() {
  // The empty value comes first and is there whatever the samples hold, so an accessor is also
  // asked where no field was ever set.
  std::vector<std::shared_ptr<const T>> values{std::make_shared<const T>()};
  for (const Sample& sample : kSamples) {
    if (sample.family != Family::value) continue;
    std::unique_ptr<BACnetObjectBase> made = Make(sample.family, sample.code);
    // The exact dynamic type is compared, so a sample that makes a class derived from T is passed
    // over. The same test makes the static_cast below valid. A null result of Make is tested
    // first, since typeid of a null dereference throws.
    if (!made || typeid(*made) != typeid(T)) continue;
    BACnetStackErrorContainer error;
    made->Decode(Hex(sample.hex), error);
    // EXPECT rather than ASSERT, which GoogleTest allows only in functions that return void. The
    // test fails, but the loop goes on and the value is still added.
    EXPECT_TRUE(made->IsValid()) << typeid(T).name() << " " << sample.hex;
    // Ownership passes from the unique_ptr to a shared_ptr to const: from here on the value is
    // only read, and the operations can share it.
    values.emplace_back(static_cast<T*>(made.release()));
  }
  return values;
}

// The accessors of a class, asked of each of its values: their answers, summed so that none can be left out, are
// those that they give with every allocation failing, for they ask for none.
template <class T>
Operation Asking(std::string name, std::function<int64_t(const T&)> ask,
                 const std::vector<std::shared_ptr<const T>>& more = {}) {
  std::vector<std::shared_ptr<const T>> values = ValuesOf<T>();
  // The additions go in before the size is tested, so a class without a sample passes if its
  // caller brings a value. With no sample and one addition the size is 2; with neither it is 1,
  // and the test fails, because the empty value alone shows little.
  values.insert(values.end(), more.begin(), more.end());
  EXPECT_GT(values.size(), 1u) << name << ": no value but the empty one";
  // The lambda keeps its own copy of the vector, but the copies share the values, so each trial
  // asks the same objects. That copying and the two make_shared calls happen while the trial is
  // prepared, when allocations succeed, and stay out of the count taken in the act.
  return {std::move(name), [values, ask] {
            auto allocations = std::make_shared<size_t>(0);
            auto answer = std::make_shared<int64_t>(0);
            return Trial{[=] {
                           const size_t before = FailingAllocator::GetCount();
                           // Nothing in the loop but the accessors could ask for memory: it walks
                           // a vector that exists already, by reference, and adds integers. A copy
                           // of the shared pointers or of a value would not be needed either, and
                           // the latter could spoil the count.
                           for (const auto& value : values) *answer += ask(*value);
                           *allocations = FailingAllocator::GetCount() - before;
                         },
                         [=]() -> std::string {
                           // The count alone decides, in the whole run and in any other, so
                           // IsRunWhole is not asked. The sum is not compared with anything; it is
                           // told beside the count, which also gives the answers a use.
                           if (*allocations == 0) return {};
                           return "asked for " + std::to_string(*allocations) + " allocations, answering " +
                                  std::to_string(*answer);
                         }};
          }};
}

// A value of a class that no sample has, decoded from its octets.
template <class T>
std::shared_ptr<const T> Decoded(std::string_view hex) {
  // Made non-const so that it can be decoded into; the return turns it into a pointer to const, as
  // Asking wants its additions.
  auto value = std::make_shared<T>();
  BACnetStackErrorContainer error;
  value->Decode(Hex(hex), error);
  EXPECT_TRUE(value->IsValid()) << typeid(T).name() << " " << hex;
  return value;
}

// A container with a single REAL in it, handed over to the caller, for a property value that is
// built from its parts and not decoded.
std::unique_ptr<BACnetAbstractSyntaxType> HoldingReal(float real) {
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  value->Emplace<BACnetPrimitiveREAL>(real);
  return value;
}

// Where a class has several accessors, each answer gets a weight of its own, so that for one value
// the number tells which of them said yes. The sum over all values no longer does.
TEST_F(TypesDoorsSweep, AccessorsAskForNoMemory) {
  Sweep([] {
    // The list is built when Sweep calls this function, so the samples are decoded inside the
    // sweep and before the first operation runs.
    return std::vector<Operation>{
        Asking<BACnetBDTEntry>("BACnetBDTEntry::HasBbmdHostName",
                               [](const auto& value) -> int64_t { return value.HasBbmdHostName(); }),
        Asking<BACnetClientCOV>("BACnetClientCOV::IsRealIncrement",
                                [](const auto& value) -> int64_t { return value.IsRealIncrement(); }),
        Asking<BACnetCovReference>(
            "BACnetCovReference::HasCovIncrement", [](const auto& value) -> int64_t { return value.HasCovIncrement(); },
            {std::make_shared<const BACnetCovReference>(PropertyId::presentValue, 3, 0.5f, true)}),
        Asking<BACnetDateTime>("BACnetDateTime::IsOutOfRange",
                               [](const auto& value) -> int64_t { return value.IsOutOfRange(); }),
        Asking<BACnetDestination>(
            "BACnetDestination's recipient",
            [](const auto& value) -> int64_t { return value.IsRecipientDevice() + 2 * value.IsRecipientAddress(); }),
        Asking<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference's optional fields and constraints",
            [](const auto& value) -> int64_t {
              // A value with a device identifier and met constraints but no array index gives 1 +
              // 0 + 4 = 5.
              return value.HasDeviceIdentifier() + 2 * value.HasPropertyArrayIndex() +
                     4 * value.MeetsValueConstraints();
            }),
        Asking<BACnetDeviceObjectReference>("BACnetDeviceObjectReference's device and constraints",
                                            [](const auto& value) -> int64_t {
                                              return value.HasDeviceIdentifier() + 2 * value.MeetsValueConstraints();
                                            }),
        Asking<BACnetHealth>("BACnetHealth's optional fields",
                             [](const auto& value) -> int64_t { return value.HasProperty() + 2 * value.HasDetails(); }),
        Asking<BACnetHostAddress>("BACnetHostAddress's arms",
                                  [](const auto& value) -> int64_t {
                                    // The weights of the two flags leave 0 to 3 for the type's own
                                    // number. An enumerator of 4 or more would overlap them: 5
                                    // could then be type 5, or type 1 with IsNone.
                                    return static_cast<int64_t>(value.GetHostAddressType()) + 4 * value.IsNone() +
                                           8 * value.IsName();
                                  }),
        Asking<BACnetLandingCallStatus>("BACnetLandingCallStatus's optional fields",
                                        [](const auto& value) -> int64_t {
                                          return value.HasDirection() + 2 * value.HasDestination() +
                                                 4 * value.HasFloorText();
                                        }),
        Asking<BACnetLightingCommand>("BACnetLightingCommand's optional fields",
                                      [](const auto& value) -> int64_t {
                                        // Five flags in five bits: a target level and a fade time
                                        // alone give 1 + 8 = 9, and all five give 31.
                                        return value.HasTargetLevel() + 2 * value.HasRampRate() +
                                               4 * value.HasStepIncrement() + 8 * value.HasFadeTime() +
                                               16 * value.HasPriority();
                                      }),
        Asking<BACnetLogRecord>("BACnetLogRecord's datum and flags",
                                [](const auto& value) -> int64_t {
                                  // Both getters answer pointers, and only whether they are null
                                  // counts. The parentheses are needed, since + binds tighter than
                                  // !=.
                                  return (value.GetLogDatum() != nullptr) + 2 * (value.GetStatusFlags() != nullptr);
                                }),
        Asking<BACnetMessageClass>(
            "BACnetMessageClass's arms",
            [](const auto& value) -> int64_t { return value.IsNumeric() + 2 * value.IsCharacter(); },
            {Decoded<BACnetMessageClass>("09 05"), Decoded<BACnetMessageClass>("1A 00 41")}),
        Asking<BACnetObjectPropertyReference>(
            "BACnetObjectPropertyReference::HasPropertyArrayIndex",
            [](const auto& value) -> int64_t { return value.HasPropertyArrayIndex(); }),
        Asking<BACnetObjectSelector>(
            "BACnetObjectSelector's arms",
            [](const auto& value) -> int64_t { return value.IsObject() + 2 * value.IsObjectType(); }),
        Asking<BACnetOptionalReal>("BACnetOptionalBase's value",
                                   [](const BACnetOptionalBase& value) -> int64_t {
                                     // The lambda takes the base class, so it asks what the base
                                     // offers and not what the REAL class may add. Both terms are
                                     // evaluated, so GetValue is also called where IsValue answers
                                     // false.
                                     return value.IsValue() + 2 * value.GetValue().IsValid();
                                   }),
        Asking<BACnetPriorityValue>("BACnetPriorityValue's datatype",
                                    [](const auto& value) -> int64_t {
                                      // A weight of 256 leaves 0 to 255 for the datatype's number
                                      // below the relinquished flag.
                                      return static_cast<int64_t>(value.GetValueDatatype()) +
                                             256 * value.IsRelinquished();
                                    }),
        Asking<BACnetProcessIdSelection>("BACnetProcessIdSelection::IsProcessIdentifier",
                                         [](const auto& value) -> int64_t { return value.IsProcessIdentifier(); }),
        Asking<BACnetPropertyValue>(
            "BACnetPropertyValue's optional fields",
            [](const auto& value) -> int64_t { return value.HasPropertyArrayIndex() + 2 * value.HasPriority(); },
            {std::make_shared<const BACnetPropertyValue>(PropertyId::presentValue, HoldingReal(1.5f), 2, 8)}),
        Asking<BACnetRecipient>("BACnetRecipient's arms",
                                [](const auto& value) -> int64_t { return value.IsDevice() + 2 * value.IsAddress(); }),
        Asking<BACnetSCDirectConnection>("BACnetSCDirectConnection::HasPeerUuid",
                                         [](const auto& value) -> int64_t { return value.HasPeerUuid(); }),
        Asking<BACnetSpecialEvent>("BACnetSpecialEvent::IsCalendarReference",
                                   [](const auto& value) -> int64_t { return value.IsCalendarReference(); }),
        Asking<BACnetTimeStamp>("BACnetTimeStamp's arms",
                                [](const auto& value) -> int64_t {
                                  // The range flag has a bit apart from those of the three arms,
                                  // so a date and time that is out of range gives 4 + 8 = 12.
                                  return value.IsTime() + 2 * value.IsSequenceNumber() + 4 * value.IsDatetime() +
                                         8 * value.IsOutOfRange();
                                }),
        Asking<BACnetTimeValue>("BACnetTimeValue's time",
                                [](const auto& value) -> int64_t {
                                  // IsSpecific is static and judges the time that GetTime gives,
                                  // so it is asked even where HasSpecificTime answers false.
                                  return value.HasSpecificTime() + 2 * BACnetTimeValue::IsSpecific(value.GetTime());
                                }),
        Asking<BACnetTimerStateChangeValue>(
            "BACnetTimerStateChangeValue::GetMinimumMemoryCount",
            [](const auto& value) -> int64_t { return static_cast<int64_t>(value.GetMinimumMemoryCount()); }),
        Asking<BACnetValueSource>(
            "BACnetValueSource's arms",
            [](const auto& value) -> int64_t { return value.IsObject() + 2 * value.IsAddress(); }),
    };
  });
}

// A priority array whose lowest slot holds two REALs in a container: as values, or as their octets, which a
// comparison with the values must encode to compare.
std::shared_ptr<const BACnetPriorityArray> HoldingTwoReals(bool asOctets, float second) {
  auto sample = std::make_unique<BACnetAbstractSyntaxType>();
  // The first REAL is the same in every array, so two arrays can differ only in the second: a
  // comparison that stopped after the first element would call 2.5 and 3.5 equal.
  for (const float real : {1.5f, second}) {
    if (asOctets) {
      // The REAL is handed over to be kept as its octets, while the other branch builds it in
      // place as a value. The two forms stand for the same contents, which is why the arrays must
      // compare equal.
      sample->InsertEncodedObjectAndCleanUpMemory(std::make_unique<BACnetPrimitiveREAL>(real));
    } else {
      sample->Emplace<BACnetPrimitiveREAL>(real);
    }
  }
  auto array = std::make_shared<BACnetPriorityArray>();
  // Slots count from 0 here, so 15 is the last of the sixteen. The array takes the container over,
  // and sample is empty afterwards.
  EXPECT_TRUE(array->SetPriorityValueAndTakeControl(std::move(sample), 15));
  return array;
}

// A comparison that cannot encode the side it must encode answers unequal, never equal where the two differ; run
// whole it gives the true answer, and a failed one leaves both arrays to answer it again.
Operation Comparing(std::string name, std::shared_ptr<const BACnetPriorityArray> left,
                    std::shared_ptr<const BACnetPriorityArray> right, bool expected) {
  // The arrays are captured, not made again for each trial, so all runs of the operation compare
  // the same two objects. Harm that one failed comparison did to them would show in that trial's
  // check and in the runs after it.
  return {std::move(name), [=] {
            // Starts as false, so an act that ended before it wrote its answer counts as having
            // answered unequal.
            auto answer = std::make_shared<bool>();
            // The left array is the one asked. Both operations below put the values on the left
            // and the octets on the right, so the comparison is swept in that direction.
            return Trial{[=] { *answer = left->IsEqual(*right); },
                         [=]() -> std::string {
                           // A wrong answer can only be the opposite of the expected one, so the
                           // text follows from expected alone.
                           const char* const said = expected ? "answered unequal" : "answered equal";
                           // With equal arrays, false is a fault in the whole run but accepted
                           // when an allocation failed. With differing arrays, true is a fault in
                           // any run, because !expected holds.
                           if (*answer != expected && (IsRunWhole() || !expected)) return said;
                           // The check runs with allocations succeeding, so no allowance is made
                           // here: even where the act was let off for answering unequal, equal
                           // arrays must now compare equal.
                           if (left->IsEqual(*right) != expected) return std::string(said) + " when asked again";
                           return "";
                         }};
          }};
}

// The two operations differ only in the second REAL of the octets, 2.5 or 3.5 against 2.5. The
// first shows that a failure does no lasting harm to a true match, the second that it never passes
// for one.
TEST_F(TypesDoorsSweep, PriorityArraysCompared) {
  Sweep([] {
    return std::vector<Operation>{
        Comparing("BACnetPriorityArray::IsEqual of a slot as values and as its octets", HoldingTwoReals(false, 2.5f),
                  HoldingTwoReals(true, 2.5f), true),
        Comparing("BACnetPriorityArray::IsEqual of a slot as values and as other octets", HoldingTwoReals(false, 2.5f),
                  HoldingTwoReals(true, 3.5f), false),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
