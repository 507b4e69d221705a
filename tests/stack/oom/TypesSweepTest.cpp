// The constructed values' own ways in, each with its allocations failing in turn: the copies of the classes whose
// members hold text, octets, bits or a list, and the constructors, setters, makers and readings of each family of
// values, on the paths that they take and on those that they refuse. A value that says it is valid is what it is with
// no failure; one whose setter refused is invalid or as it was; and a reading reads what it reads with no failure.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/BACnetError.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/access/BACnetAccessRule.h"
#include "stack/types/access/BACnetAssignedAccessRights.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/access/BACnetAuthenticationFactorFormat.h"
#include "stack/types/access/BACnetCredentialAuthenticationFactor.h"
#include "stack/types/access/BACnetPortPermission.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/authorization/BACnetAuthorizationPolicy.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/addressing/Subordinate.h"
#include "stack/types/control/BACnetActionList.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetColorCommand.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/control/LightingRanges.h"
#include "stack/types/cov/BACnetCOVMultipleSubscription.h"
#include "stack/types/cov/BACnetCOVSubscription.h"
#include "stack/types/cov/BACnetCovReference.h"
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"
#include "stack/types/events/BACnetEventSummary.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/event/EventArms.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/events/fault/FaultArms.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/lifts/BACnetAssignedLandingCalls.h"
#include "stack/types/lifts/BACnetLandingCall.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/lifts/BACnetLandingDoor.h"
#include "stack/types/lifts/BACnetLandingDoorStatus.h"
#include "stack/types/lifts/BACnetLiftCarCallList.h"
#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/logs/BACnetEventLogRecord.h"
#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/logs/BACnetLogDatum.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/logs/BACnetSingleLogData.h"
#include "stack/types/metering/BACnetScale.h"
#include "stack/types/properties/BACnetDeviceObjectPropertyValue.h"
#include "stack/types/properties/BACnetObjectPropertyValue.h"
#include "stack/types/properties/BACnetObjectSpecifier.h"
#include "stack/types/properties/BACnetPropertyAccessResult.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "stack/types/properties/BACnetPropertyValue.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessSpecifications.h"
#include "stack/types/properties/lists/BACnetReadResult.h"
#include "stack/types/properties/lists/BACnetWriteAccessSpecification.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetDailySchedule.h"
#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "stack/types/time/BACnetTimeValue.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "stack/types/tables/BACnetVTSession.h"
#include "stack/types/time/BACnetWeekNDay.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class OutOfMemoryOfTypes : public OutOfMemory {};

// Everything that a value shows of itself: validity, octets and marks.
std::string StateOf(const BACnetObjectBase& value) {
  return std::string(value.IsValid() ? "valid " : "invalid ") + ToHex(EncodingOf(value)) + " " + MarksOf(value);
}

// `call` on a value that `before` prepared: answered true, the value is what it is with no failure; refused, it is
// invalid or as it was. A call may refuse with no failure too: its refusal is then the path that it takes.
template <class T>
Operation Calling(std::string name, std::function<void(T&)> before, std::function<bool(T&)> call) {
  const auto expected = std::make_shared<std::string>();
  {
    T value;
    before(value);
    call(value);
    *expected = StateOf(value);
  }
  return {std::move(name), [=] {
            auto value = std::make_shared<T>();
            before(*value);
            auto unchanged = std::make_shared<std::string>(StateOf(*value));
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = call(*value); },
                         [=]() -> std::string {
                           const std::string state = StateOf(*value);
                           if (*answer) return state == *expected ? "" : "answered true, and is " + state;
                           if (!value->IsValid() || state == *unchanged) return {};
                           return "refused, and changed to " + state;
                         }};
          }};
}

template <class T>
Operation Calling(std::string name, std::function<bool(T&)> call) {
  return Calling<T>(
      std::move(name), [](T&) {}, std::move(call));
}

// A value that `make` makes: none, invalid, or what it makes with no failure.
template <class T>
Operation Making(std::string name, std::function<std::unique_ptr<T>()> make) {
  const auto expected = std::make_shared<std::string>();
  {
    const std::unique_ptr<T> value = make();
    EXPECT_TRUE(value) << name;
    if (value) *expected = StateOf(*value);
  }
  return {std::move(name), [=] {
            auto made = std::make_shared<std::unique_ptr<T>>();
            return Trial{[=] { *made = make(); },
                         [=]() -> std::string {
                           if (!*made || !(*made)->IsValid() || StateOf(**made) == *expected) return {};
                           return "made " + StateOf(**made);
                         }};
          }};
}

// A value made on the stack by a constructor, and taken off it while nothing fails.
template <class T, class... Arguments>
Operation Constructing(std::string name, Arguments... arguments) {
  return Making<T>(std::move(name), [=] {
    std::optional<T> value;
    value.emplace(arguments...);
    const FailingAllocator::Pause pause;
    return std::make_unique<T>(std::move(*value));
  });
}

// What `read` reads of a value that `before` prepared, as numbers, which take no memory: the same as with no failure.
using Readings = std::array<int64_t, 4>;

template <class T>
Operation Reading(std::string name, std::function<void(T&)> before, std::function<Readings(const T&)> read) {
  const auto value = std::make_shared<T>();
  before(*value);
  const auto expected = std::make_shared<Readings>(read(*value));
  return {std::move(name), [=] {
            auto answer = std::make_shared<Readings>();
            return Trial{[=] { *answer = read(*value); },
                         [=]() -> std::string { return *answer == *expected ? "" : "reads otherwise"; }};
          }};
}

template <class Number>
int64_t NumberOf(const std::optional<Number>& number) {
  return number ? static_cast<int64_t>(*number) : -1;
}

int64_t NumberOf(const BACnetObjectIdentifier& object) {
  return int64_t{static_cast<uint16_t>(object.GetObjectType())} << 32 | object.GetInstance();
}

int64_t NumberOf(std::string_view text) { return static_cast<int64_t>(std::hash<std::string_view>()(text)); }

// A value that a maker gives on the stack, taken off it while nothing fails.
template <class T>
Operation MakingOnTheStack(std::string name, std::function<T()> make) {
  return Making<T>(std::move(name), [=] {
    std::optional<T> value;
    value.emplace(make());
    const FailingAllocator::Pause pause;
    return std::make_unique<T>(std::move(*value));
  });
}

const std::string kLongText = "a text that is longer than any short string holds";
const std::vector<uint8_t> kVmac = {1, 2, 3, 4, 5, 6};
const std::vector<uint8_t> kUuid(16, 0x5A);
const std::vector<uint8_t> kMac = {10, 0, 0, 1, 0xBA, 0xC0};
const BACnetDateTime kTime(1'700'000'000, 0);
const BACnetPrimitiveDATE kDate(124, 5, 31, 5);
const BACnetPrimitiveTIME kNoon(12, 0, 0, 0);

std::unique_ptr<BACnetAbstractSyntaxType> Holding(float value) {
  auto container = TryMake<BACnetAbstractSyntaxType>();
  if (container && !container->Emplace<BACnetPrimitiveREAL>(value)) container.reset();
  return container;
}

std::unique_ptr<BACnetAbstractSyntaxType> HoldingText() {
  auto container = TryMake<BACnetAbstractSyntaxType>();
  if (container && !container->Emplace<BACnetPrimitiveCharSTRING>(kLongText)) container.reset();
  return container;
}


// Copies

// The first value of class T that a sample holds, itself or nested in it; null for none.
template <class T>
std::shared_ptr<const T> FoundIn(const IRenderable& renderable, unsigned depth = 0) {
  if (const auto* value = dynamic_cast<const T*>(&renderable); value && value->IsValid()) {
    std::unique_ptr<BACnetObjectBase> clone = value->Clone();
    if (auto* copy = dynamic_cast<T*>(clone.get())) {
      clone.release();
      return std::shared_ptr<const T>(copy);
    }
  }
  RenderElementList elements;
  if (depth > 16 || !renderable.GetElements(elements)) return nullptr;
  for (const RenderElement& element : elements) {
    if (!element.value) continue;
    if (auto found = FoundIn<T>(*element.value, depth + 1)) return found;
  }
  return nullptr;
}

template <class T>
std::shared_ptr<const T> SampleOf() {
  for (const Sample& sample : kSamples) {
    std::unique_ptr<BACnetObjectBase> value = Make(sample.family, sample.code);
    if (!value) continue;
    BACnetStackErrorContainer error;
    value->Decode(Hex(sample.hex), error);
    if (auto found = FoundIn<T>(*value)) return found;
  }
  return nullptr;
}

// A copy made whole, or invalid; an assignment over another value likewise: never a valid value that is not its
// source. The source is `built` where given, else a value of T that a sample holds.
template <class T>
void AddCopying(std::string name, std::vector<Operation>& operations, std::shared_ptr<const T> built = nullptr) {
  const std::shared_ptr<const T> source = built ? built : SampleOf<T>();
  EXPECT_TRUE(source && source->IsValid()) << name << ": no value to copy";
  if (!source) return;
  const auto expected = std::make_shared<std::string>(StateOf(*source));
  const auto judged = [expected](const T& made) -> std::string {
    if (!made.IsValid() || StateOf(made) == *expected) return {};
    return "is " + StateOf(made) + " where its source is " + *expected;
  };
  operations.push_back({name + "'s copy", [=] {
                          auto copy = std::make_shared<std::optional<T>>();
                          return Trial{[=] { copy->emplace(*source); },
                                       [=]() -> std::string { return *copy ? judged(**copy) : ""; }};
                        }});
  operations.push_back({name + "::operator=", [=] {
                          auto assigned = std::make_shared<T>();
                          return Trial{[=] { *assigned = *source; }, [=] { return judged(*assigned); }};
                        }});
}

template <class T>
std::shared_ptr<const T> Built(const std::function<void(T&)>& build) {
  auto value = std::make_shared<T>();
  build(*value);
  EXPECT_TRUE(value->IsValid()) << typeid(T).name() << " is not valid as built";
  return value;
}

TEST_F(OutOfMemoryOfTypes, CopiesOfValuesThatHoldStorage) {
  Sweep([] {
    std::vector<Operation> operations;
    AddCopying<BACnetAddressBinding>("BACnetAddressBinding", operations,
                                     Built<BACnetAddressBinding>([](auto& value) { value.SetAddressBinding(7, 5, kMac); }));
    AddCopying<BACnetRecipient>("BACnetRecipient", operations, Built<BACnetRecipient>([](auto& value) {
                                  value.SetAddress(BACnetAddress(5, kMac));
                                }));
    AddCopying<BACnetValueSource>("BACnetValueSource", operations,
                                  Built<BACnetValueSource>([](auto& value) { value.SetAddress(BACnetAddress(5, kMac)); }));
    AddCopying<BACnetDestination>("BACnetDestination", operations);
    AddCopying<BACnetCalendarEntry>("BACnetCalendarEntry", operations,
                                    Built<BACnetCalendarEntry>([](auto& value) { value.SetWeekNDay(5, 2, 3); }));
    AddCopying<BACnetSpecialEvent>("BACnetSpecialEvent", operations);
    AddCopying<BACnetTimeValue>("BACnetTimeValue", operations);
    AddCopying<BACnetEventLogRecord>("BACnetEventLogRecord", operations, Built<BACnetEventLogRecord>([](auto& value) {
                                       BACnetEventLogDatum datum;
                                       datum.SetLogStatus(BACnetPrimitiveBitSTRING({true, false, true}));
                                       value.SetTimestamp(kTime);
                                       value.SetLogDatum(datum);
                                     }));
    AddCopying<BACnetLogMultipleRecord>("BACnetLogMultipleRecord", operations);
    AddCopying<BACnetPropertyValue>("BACnetPropertyValue", operations);
    AddCopying<BACnetPropertyAccessResult>("BACnetPropertyAccessResult", operations);
    AddCopying<BACnetReadAccessResult>("BACnetReadAccessResult", operations);
    AddCopying<BACnetReadAccessSpecification>("BACnetReadAccessSpecification", operations);
    AddCopying<BACnetReadResult>("BACnetReadResult", operations);
    AddCopying<BACnetWriteAccessSpecification>("BACnetWriteAccessSpecification", operations);
    AddCopying<BACnetCovSubscriptionSpecification>("BACnetCovSubscriptionSpecification", operations);
    AddCopying<BACnetDeviceAddressProxyTableEntry>("BACnetDeviceAddressProxyTableEntry", operations);
    AddCopying<BACnetSCHubConnection>("BACnetSCHubConnection", operations, Built<BACnetSCHubConnection>([](auto& value) {
                                        value.SetConnectionState(SCConnectionState::connected);
                                        value.SetConnectTimestamp(kTime);
                                        value.SetDisconnectTimestamp(kTime);
                                        value.SetError(ErrorClass::communication, ErrorCode::tcpConnectionRefused);
                                        value.SetErrorDetails(kLongText);
                                      }));
    AddCopying<BACnetHealth>("BACnetHealth", operations, Built<BACnetHealth>([](auto& value) {
                               value.SetTimestamp(kTime);
                               value.SetResult(ErrorClass::property, ErrorCode::valueOutOfRange);
                               value.SetDetails(kLongText);
                             }));
    // As the samples hold them.
    AddCopying<BACnetAuthorizationPolicy>("BACnetAuthorizationPolicy", operations);
    AddCopying<BACnetCOVMultipleSubscription>("BACnetCOVMultipleSubscription", operations);
    AddCopying<BACnetCredentialAuthenticationFactor>("BACnetCredentialAuthenticationFactor", operations);
    AddCopying<BACnetDeviceObjectPropertyValue>("BACnetDeviceObjectPropertyValue", operations);
    AddCopying<BACnetObjectPropertyValue>("BACnetObjectPropertyValue", operations);
    AddCopying<BACnetVTSession>("BACnetVTSession", operations);
    AddCopying<BACnetActionCommand>("BACnetActionCommand", operations);
    AddCopying<BACnetAssignedLandingCalls>("BACnetAssignedLandingCalls", operations);
    AddCopying<BACnetLandingDoorStatus>("BACnetLandingDoorStatus", operations);
    AddCopying<BACnetLiftCarCallList>("BACnetLiftCarCallList", operations);
    return operations;
  });
}

// Times, calendars and schedules

TEST_F(OutOfMemoryOfTypes, TimesAndCalendars) {
  Sweep([] {
    const BACnetPrimitiveDATE later(124, 6, 30, 7);
    return std::vector<Operation>{
        Constructing<BACnetDateTime>("BACnetDateTime's constructors", kDate, kNoon),
        Constructing<BACnetDateRange>("BACnetDateRange's constructors", kDate, later),
        Constructing<BACnetTimeStamp>("BACnetTimeStamp's constructors", kDate, kNoon),
        Calling<BACnetDateTime>("BACnetDateTime::SetDateTime",
                                [](auto& value) { return value.SetDateTime(kDate, kNoon); }),
        Calling<BACnetDateTime>("BACnetDateTime::SetTime", [](auto& value) { return value.SetTime(kNoon); }),
        Calling<BACnetDateTime>("BACnetDateTime::SetTime of no time",
                                [](auto& value) { return value.SetTime(BACnetPrimitiveTIME()); }),
        Calling<BACnetDateTime>("BACnetDateTime::SetUnspecified", [](auto& value) {
          value.SetUnspecified();
          return true;
        }),
        Calling<BACnetDateTime>("BACnetDateTime::DateTimeFromTimeT",
                                [](auto& value) { return value.DateTimeFromTimeT(1'700'000'000, -60); }),
        Calling<BACnetDateTime>("BACnetDateTime::DateTimeFromTimeT before 1900",
                                [](auto& value) { return value.DateTimeFromTimeT(-3'000'000'000, 0); }),
        Reading<BACnetDateTime>(
            "BACnetDateTime::ToTimeT, AfterTime and AtOrBeforeTime", [](auto& value) { value = kTime; },
            [](const auto& value) {
              return Readings{NumberOf(value.ToTimeT(60)), value.AfterTime(1'600'000'000, 0),
                              value.AtOrBeforeTime(1'800'000'000, 0)};
            }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetDatetime",
                                 [](auto& value) { return value.SetDatetime(kDate, kNoon); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetDatetime from a time",
                                 [](auto& value) { return value.SetDatetime(1'700'000'000, 0); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetTime", [](auto& value) { return value.SetTime(12, 0, 0, 0); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetTime out of range",
                                 [](auto& value) { return value.SetTime(25, 0, 0, 0); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetSequenceNumber",
                                 [](auto& value) { return value.SetSequenceNumber(7); }),
        MakingOnTheStack<BACnetTimeStamp>("BACnetTimeStamp::FromSequenceNumber",
                                          [] { return BACnetTimeStamp::FromSequenceNumber(7); }),
        MakingOnTheStack<BACnetTimeStamp>("BACnetTimeStamp::FromTimeT",
                                          [] { return BACnetTimeStamp::FromTimeT(1'700'000'000); }),
        Calling<BACnetWeekNDay>("BACnetWeekNDay::SetValue", [](auto& value) { return value.SetValue(5, 2, 3); }),
        Calling<BACnetWeekNDay>("BACnetWeekNDay::SetValue out of range",
                                [](auto& value) { return value.SetValue(15, 2, 3); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetDate", [](auto& value) { return value.SetDate(kDate); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetDateRange",
                                     [later](auto& value) { return value.SetDateRange(BACnetDateRange(kDate, later)); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetWeekNDay",
                                     [](auto& value) { return value.SetWeekNDay(5, 2, 3); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetWeekNDay out of range",
                                     [](auto& value) { return value.SetWeekNDay(5, 9, 3); }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetCalendarEntry", [](auto& value) {
          BACnetCalendarEntry entry;
          entry.SetWeekNDay(5, 2, 3);
          return value.SetCalendarEntry(entry);
        }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetCalendarReference and SetEventPriority", [](auto& value) {
          return value.SetCalendarReference(ObjectType::calendar, 3) && value.SetEventPriority(9);
        }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetCalendarReference to no calendar",
                                    [](auto& value) { return value.SetCalendarReference(ObjectType::analogInput, 3); }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetEventPriority out of range",
                                    [](auto& value) { return value.SetEventPriority(0); }),
        Reading<BACnetSpecialEvent>(
            "BACnetSpecialEvent::GetCalendarReference",
            [](auto& value) { value.SetCalendarReference(ObjectType::calendar, 3); },
            [](const auto& value) { return Readings{NumberOf(value.GetCalendarReference())}; }),
        Reading<BACnetDailySchedule>(
            "BACnetDailySchedule::HasDuplicateTimes and HasUnspecificTime",
            [](auto& value) {
              value.InsertTimeValueAndTakeControl(
                  TryMake<BACnetTimeValue>(kNoon, TryMake<BACnetPrimitiveREAL>(21.5f)));
              value.InsertTimeValueAndTakeControl(
                  TryMake<BACnetTimeValue>(kNoon, TryMake<BACnetPrimitiveREAL>(18.0f)));
            },
            [](const auto& value) {
              return Readings{value.HasDuplicateTimes(), value.HasUnspecificTime()};
            }),
    };
  });
}

// References and addresses

TEST_F(OutOfMemoryOfTypes, ReferencesAndAddresses) {
  Sweep([] {
    return std::vector<Operation>{
        Constructing<BACnetDeviceObjectPropertyReference>("BACnetDeviceObjectPropertyReference's constructors",
                                                          ObjectType::analogInput, 1u, PropertyId::presentValue,
                                                          std::optional<uint32_t>(2), std::optional<uint32_t>(9)),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceObjectPropertyReference",
            [](auto& value) {
              return value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue, 2, 9);
            }),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceObjectPropertyReference out of range",
            [](auto& value) {
              return value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1u << 23, PropertyId::presentValue);
            }),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceIdentifier and UpdateDeviceInstance",
            [](auto& value) { value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue); },
            [](auto& value) { return value.SetDeviceIdentifier(9) && value.UpdateDeviceInstance(9, 10); }),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceIdentifier out of range",
            [](auto& value) { return value.SetDeviceIdentifier(1u << 23); }),
        Reading<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference's getters",
            [](auto& value) {
              value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue, 2, 9);
            },
            [](const auto& value) {
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetDeviceIdentifier()),
                              NumberOf(value.GetPropertyArrayIndex())};
            }),
        Constructing<BACnetDeviceObjectReference>("BACnetDeviceObjectReference's constructors",
                                                  std::optional<uint32_t>(9), ObjectType::analogInput, 1u),
        Calling<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference::SetDeviceObjectReference",
            [](auto& value) { return value.SetDeviceObjectReference(9, ObjectType::analogInput, 1); }),
        Calling<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference::SetDeviceObjectReference out of range",
            [](auto& value) { return value.SetDeviceObjectReference(1u << 23, ObjectType::analogInput, 1); }),
        Calling<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference::SetDeviceIdentifier and UpdateDeviceInstance",
            [](auto& value) { value.SetDeviceObjectReference({}, ObjectType::analogInput, 1); },
            [](auto& value) { return value.SetDeviceIdentifier(9) && value.UpdateDeviceInstance(9, 10); }),
        Reading<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference's getters",
            [](auto& value) { value.SetDeviceObjectReference(9, ObjectType::analogInput, 1); },
            [](const auto& value) {
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetDeviceIdentifier())};
            }),
        Constructing<BACnetObjectPropertyReference>("BACnetObjectPropertyReference's constructors",
                                                    BACnetObjectIdentifier{ObjectType::analogInput, 1},
                                                    PropertyId::presentValue, std::optional<uint32_t>(2)),
        Calling<BACnetObjectPropertyReference>(
            "BACnetObjectPropertyReference::SetObjectPropertyReference", [](auto& value) {
              return value.SetObjectPropertyReference({ObjectType::analogInput, 1}, PropertyId::presentValue, 2);
            }),
        Reading<BACnetObjectPropertyReference>(
            "BACnetObjectPropertyReference's getters",
            [](auto& value) {
              value.SetObjectPropertyReference({ObjectType::analogInput, 1}, PropertyId::presentValue, 2);
            },
            [](const auto& value) {
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetPropertyArrayIndex())};
            }),
        Calling<BACnetAddressBinding>("BACnetAddressBinding::SetAddressBinding",
                                      [](auto& value) { return value.SetAddressBinding(7, 5, kMac); }),
        Calling<BACnetAddressBinding>("BACnetAddressBinding::SetAddressBinding out of range",
                                      [](auto& value) { return value.SetAddressBinding(1u << 23, 5, kMac); }),
        Reading<BACnetAddressBinding>(
            "BACnetAddressBinding::GetDeviceIdentifier and Subordinate::Of",
            [](auto& value) { value.SetAddressBinding(7, 5, kMac); },
            [](const auto& value) {
              const Subordinate subordinate = Subordinate::Of(value);
              return Readings{NumberOf(value.GetDeviceIdentifier()), subordinate.deviceInstance, subordinate.mac};
            }),
        Calling<BACnetRecipient>("BACnetRecipient::SetDevice", [](auto& value) {
          return value.SetDevice(BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier{ObjectType::device, 9}));
        }),
        Calling<BACnetRecipient>("BACnetRecipient::SetDevice of no device", [](auto& value) {
          return value.SetDevice(BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier{ObjectType::analogInput, 9}));
        }),
        Reading<BACnetRecipient>(
            "BACnetRecipient::GetDevice",
            [](auto& value) { value.SetDevice(BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier{ObjectType::device, 9})); },
            [](const auto& value) { return Readings{NumberOf(value.GetDevice())}; }),
        Calling<BACnetDestination>("BACnetDestination::SetRecipientDevice",
                                   [](auto& value) { return value.SetRecipientDevice(9); }),
        Calling<BACnetDestination>("BACnetDestination::SetRecipientDevice out of range",
                                   [](auto& value) { return value.SetRecipientDevice(1u << 23); }),
        Reading<BACnetDestination>(
            "BACnetDestination's getters and IsValidDayAndTime", [](auto& value) { value.SetRecipientDevice(9); },
            [](const auto& value) {
              return Readings{value.GetRecipientDeviceInstance(), static_cast<int64_t>(value.GetRecipientDeviceObjectType()),
                              value.IsValidDayAndTime(1'700'000'000, 0)};
            }),
        Calling<BACnetHostAddress>("BACnetHostAddress::SetNone over a name",
                                   [](auto& value) { value.SetHostAddressName(kLongText); },
                                   [](auto& value) { return value.SetNone(); }),
        Reading<BACnetHostAddress>(
            "BACnetHostAddress::GetHostAddressName and GetHostAddressNameLength",
            [](auto& value) { value.SetHostAddressName(kLongText); },
            [](const auto& value) {
              return Readings{NumberOf(value.GetHostAddressName()), static_cast<int64_t>(value.GetHostAddressNameLength())};
            }),
        Calling<BACnetHostNPort>("BACnetHostNPort::SetHostNone and SetPort",
                                 [](auto& value) { value.SetHostName(kLongText); },
                                 [](auto& value) { return value.SetHostNone() && value.SetPort(47808); }),
        Calling<BACnetProcessIdSelection>("BACnetProcessIdSelection::SetProcessIdentifier",
                                          [](auto& value) { return value.SetProcessIdentifier(7); }),
        Calling<BACnetProcessIdSelection>("BACnetProcessIdSelection::SetNull",
                                          [](auto& value) { value.SetProcessIdentifier(7); },
                                          [](auto& value) { return value.SetNull(); }),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
