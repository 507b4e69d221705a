// The refusals of the values of control, time, logs and access, each made while the log holds its lines, as a
// decoding that may be tried another way holds them: the line that a refusal writes is then kept in memory, and with
// that memory failing it is written at once. A refusal answers and leaves the value as it does with no failure.
// Beside them, the comparisons of logged values that must encode one side to compare it with the other.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/types/access/BACnetAssignedAccessRights.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/logs/BACnetSingleLogData.h"
#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Adds nothing to the fixture that it derives from. A class of its own gives these tests a suite
// name of their own, and a place for set-up that the other sweeps do not share.
class TypesReachSweep : public OutOfMemory {};

// A value that a call takes, made while nothing fails: the call's own allocations are those that the sweep fails.
template <class T, class... Arguments>
std::unique_ptr<T> Given(Arguments... arguments) {
  // The pause lasts until the returned pointer has been made, since a local is destroyed after the
  // return value is built. It is over when the caller receives the value, so the setter that takes
  // the value still meets the failures.
  const FailingAllocator::Pause pause;
  // The arguments are passed on as named values, not forwarded, so the constructor of T sees
  // lvalues. That suits the numbers and dates given here; a type that can only be moved, such as a
  // unique_ptr, would not compile.
  return std::make_unique<T>(arguments...);
}

// A BACnet date counts its years from 1900, so 124 is 2024, and the last 5 is the weekday, Friday.
// The weekday belongs to that day, so a change of one needs a change of the other.
const BACnetPrimitiveDATE kDate(124, 5, 31, 5);
const BACnetPrimitiveTIME kNoon(12, 0, 0, 0);
// Before 1970, which no time of this stack lies before.
constexpr int64_t kBefore1970 = -1'000'000;

TEST_F(TypesReachSweep, RefusalsWhileTheLogHoldsItsLines) {
  Sweep([] {
    // The lambdas below capture these two by copy. The operations are returned from this function
    // and run after its frame is gone, so a capture by reference would dangle.
    const BACnetPrimitiveDATE noDate;
    const BACnetPrimitiveTIME noTime;
    // One list needs one type of answer, so each call returns int64_t: a bool widens to 0 or 1, a
    // pointer is reduced to whether it is null, and an optional to whether it holds a value. Where
    // a call is refused only in a certain state, a preparation stands before the list: the getters
    // of another arm need some arm to be set first.
    return std::vector<Operation>{
        // Control
        Refusal<BACnetLightingCommand>("BACnetLightingCommand's setters out of range",
                                       [](auto& value) { value.SetOperation(LightingOperation::fadeTo); },
                                       {[](auto& value) -> int64_t { return value.SetTargetLevel(101.0f); },
                                        [](auto& value) -> int64_t { return value.SetRampRate(0.0f); },
                                        [](auto& value) -> int64_t { return value.SetStepIncrement(200.0f); },
                                        [](auto& value) -> int64_t { return value.SetFadeTime(1); },
                                        [](auto& value) -> int64_t { return value.SetPriority(17); }}),
        Refusal<BACnetPriorityArray>(
            "BACnetPriorityArray::GetPriorityValue and SetPriorityValueAndTakeControl",
            {[](auto& value) -> int64_t { return value.GetPriorityValue(16) != nullptr; },
             [](auto& value) -> int64_t { return value.SetPriorityValueAndTakeControl(nullptr, 3); },
             [](auto& value) -> int64_t {
               // Indices count from 0, so 16 is the first one past the sixteen priorities of
               // BACnet. The REAL is made under a pause and reaches the setter whole, which leaves
               // the index as the reason for the refusal; the call before it has the index 3 and
               // lacks the value instead.
               return value.SetPriorityValueAndTakeControl(Given<BACnetPrimitiveREAL>(1.0f), 16);
             }}),
        Refusal<BACnetPriorityValue>(
            "BACnetPriorityValue::SetPriorityValueAndTakeControl of none and of a date range",
            {[](auto& value) -> int64_t { return value.SetPriorityValueAndTakeControl(nullptr); },
             [](auto& value) -> int64_t {
               // Both ends are a specified date, so it is the type of the value that is refused
               // here and not a missing part of it.
               return value.SetPriorityValueAndTakeControl(Given<BACnetDateRange>(kDate, kDate));
             }}),
        Refusal<BACnetValueSource>(
            "BACnetValueSource::SetObject and SetAddress of no value",
            {[](auto& value) -> int64_t { return value.SetObject(BACnetDeviceObjectReference()); },
             [](auto& value) -> int64_t { return value.SetAddress(BACnetAddress()); }}),
        // Time
        RefusedConstruction<BACnetDateTime>(
            "BACnetDateTime's constructor of no date",
            [noDate] { return std::optional<BACnetDateTime>(std::in_place, noDate, kNoon); }),
        RefusedConstruction<BACnetDateTime>(
            "BACnetDateTime's constructor from a time before 1970",
            [] { return std::optional<BACnetDateTime>(std::in_place, kBefore1970, 0); }),
        Refusal<BACnetDateTime>(
            "BACnetDateTime::DateTimeFromTimeT before 1970 and after 2154",
            {[](auto& value) -> int64_t { return value.DateTimeFromTimeT(kBefore1970, 0); },
             [](auto& value) -> int64_t { return value.DateTimeFromTimeT(int64_t{6'000'000'000}, 0); }}),
        Refusal<BACnetDateTime>("BACnetDateTime::ToTimeT before 1970",
                                [](auto& value) {
                                  // Year 0 is 1900, and its first of January was a Monday, weekday
                                  // 1. The date is therefore a real one that can be set, yet lies
                                  // seventy years before the first second that ToTimeT can answer
                                  // with.
                                  value.SetDateTime({0, 1, 1, 1}, kNoon);
                                },
                                {[](auto& value) -> int64_t { return value.ToTimeT(0).has_value(); }}),
        Refusal<BACnetDateTime>("BACnetDateTime::AfterTime and AtOrBeforeTime of a time before 1970",
                                [](auto& value) { value.SetDateTime(kDate, kNoon); },
                                {[](auto& value) -> int64_t { return value.AfterTime(kBefore1970, 0); },
                                 [](auto& value) -> int64_t { return value.AtOrBeforeTime(kBefore1970, 0); }}),
        RefusedConstruction<BACnetDateRange>(
            "BACnetDateRange's constructor of no end date",
            [noDate] { return std::optional<BACnetDateRange>(std::in_place, kDate, noDate); }),
        RefusedConstruction<BACnetTimeStamp>(
            "BACnetTimeStamp's constructor of no time",
            [noTime] { return std::optional<BACnetTimeStamp>(std::in_place, kDate, noTime); }),
        RefusedConstruction<BACnetTimeStamp>("BACnetTimeStamp's constructor of an hour out of range",
                                             [] {
                                               // The constructor arguments are deduced when they go
                                               // through std::in_place, and plain literals would
                                               // arrive as int. Naming uint8_t keeps them the four
                                               // octets of an hour, a minute, a second and a
                                               // hundredth. Hour 25 is past 23, and the other three
                                               // are in range.
                                               return std::optional<BACnetTimeStamp>(
                                                   std::in_place, uint8_t{25}, uint8_t{0}, uint8_t{0}, uint8_t{0});
                                             }),
        RefusedConstruction<BACnetTimeStamp>(
            "BACnetTimeStamp::FromTimeT before 1970",
            [] { return std::optional<BACnetTimeStamp>(BACnetTimeStamp::FromTimeT(kBefore1970)); }),
        Refusal<BACnetTimeStamp>("BACnetTimeStamp::SetDatetime and SetTime out of range",
                                 {[noDate](auto& value) -> int64_t { return value.SetDatetime(noDate, kNoon); },
                                  [noTime](auto& value) -> int64_t { return value.SetDatetime(kDate, noTime); },
                                  [](auto& value) -> int64_t { return value.SetDatetime(kBefore1970, 0); },
                                  [](auto& value) -> int64_t { return value.SetTime(25, 0, 0, 0); },
                                  [noTime](auto& value) -> int64_t { return value.SetTime(noTime); }}),
        Refusal<BACnetSpecialEvent>(
            "BACnetSpecialEvent::SetEventPriority and SetCalendarReference out of range",
            [](auto& value) { value.SetEventPriority(9); },
            {[](auto& value) -> int64_t { return value.SetEventPriority(0); },
             [](auto& value) -> int64_t { return value.SetCalendarReference(ObjectType::analogInput, 3); }}),
        // Logs
        Refusal<BACnetLogData>("BACnetLogData's getters of another arm", [](auto& value) { value.SetTimeChange(5.0f); },
                               {[](auto& value) -> int64_t { return static_cast<int64_t>(value.GetLogDataSize()); },
                                [](auto& value) -> int64_t { return value.GetSingleLogData(0) != nullptr; },
                                [](auto& value) -> int64_t { return value.GetLogStatus() != nullptr; }}),
        Refusal<BACnetLogData>("BACnetLogData::GetTimeChange of another arm",
                               [](auto& value) {
                                 // Three bits make up the log status of BACnet. Setting them puts
                                 // the value in its status arm, so that the time change asked for
                                 // next belongs to an arm that is not there.
                                 value.SetLogStatus(BACnetPrimitiveBitSTRING(std::vector<bool>{true, false, false}));
                               },
                               {[](auto& value) -> int64_t { return value.GetTimeChange().has_value(); }}),
        Refusal<BACnetLogMultipleRecord>(
            "BACnetLogMultipleRecord::SetLogMultipleRecordAndTakeControl of no data and of a time before 1970",
            {[](auto& value) -> int64_t { return value.SetLogMultipleRecordAndTakeControl(1'700'000'000, nullptr, 0); },
             [](auto& value) -> int64_t {
               // The data are made under a pause, so the time is the one thing wrong with this
               // call. The call before it has a time after 1970 and no data, so that each of the
               // two reasons is met alone.
               return value.SetLogMultipleRecordAndTakeControl(kBefore1970, Given<BACnetLogData>(5.0f), 0);
             }}),
        // Access
        Refusal<BACnetAssignedAccessRights>(
            "BACnetAssignedAccessRights::SetAssignedAccessRights of no reference",
            {[](auto& value) -> int64_t { return value.SetAssignedAccessRights(BACnetDeviceObjectReference()); }}),
    };
  });
}

// Comparisons of logged values

// A comparison that cannot encode the side it must encode answers unequal, never equal where the two differ.
template <class T>
Operation Comparing(std::string name, std::shared_ptr<const T> left, std::shared_ptr<const T> right) {
  // Compared once while the operation is being built, before any trial. The two sides hold the
  // same numbers in different forms, so they must be equal here, or the case does not show what
  // its name says.
  const bool whole = left->IsEqual(*right);
  EXPECT_TRUE(whole) << name;
  // The name is moved out here, so the check above has to print it first. The lambdas copy the
  // shared pointers, which keeps both sides alive for as long as the operation is.
  return {std::move(name), [=] {
            auto answer = std::make_shared<bool>();
            return Trial{[=] { *answer = left->IsEqual(*right); },
                         [=]() -> std::string { return *answer && !whole ? "answered equal" : ""; }};
          }};
}

// A record with one sample of any value, two REALs, which no other arm takes: as values, or as their octets, which a
// comparison with the values must encode them to compare.
std::unique_ptr<BACnetLogData> LoggedTwoReals(bool asOctets) {
  // Both forms get the same two numbers in the same order, and 1.5 and 2.5 have exact binary
  // values, so the octets of the two records agree once the values are encoded.
  BACnetAbstractSyntaxType sample;
  for (const float real : {1.5f, 2.5f}) {
    if (asOctets) {
      sample.InsertEncodedObjectAndCleanUpMemory(std::make_unique<BACnetPrimitiveREAL>(real));
    } else {
      sample.Emplace<BACnetPrimitiveREAL>(real);
    }
  }
  auto data = std::make_unique<BACnetLogData>();
  data->InsertSingleLogDataAndTakeControl(std::make_unique<BACnetSingleLogData>(sample));
  // Checked here since the insertions above drop their answers: a record that had lost its sample
  // would otherwise be compared without notice.
  EXPECT_TRUE(data->IsValid());
  return data;
}

TEST_F(TypesReachSweep, ComparisonsOfLoggedValues) {
  Sweep([] {
    const auto record = [](bool asOctets) {
      // The time and the offset are the same on both sides, so the records differ in nothing but
      // the form of their data, and the comparison cannot be settled by the time.
      return std::make_shared<const BACnetLogMultipleRecord>(1'700'000'000, LoggedTwoReals(asOctets), 0);
    };
    // The side with values stands left and the side with octets right, in both operations. The
    // second wraps the same data in a record, so that the comparison is also reached through the
    // class that holds it.
    return std::vector<Operation>{
        Comparing<BACnetLogData>("BACnetLogData::IsEqual of a sample as values and as octets", LoggedTwoReals(false),
                                 LoggedTwoReals(true)),
        Comparing<BACnetLogMultipleRecord>("BACnetLogMultipleRecord::IsEqual of a sample as values and as octets",
                                           record(false), record(true)),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
