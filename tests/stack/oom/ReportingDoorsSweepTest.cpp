// The ways into event reporting and COV that no talk with a device takes, each run once with each of its allocations
// failing in turn (or a share of them, chosen by the seed that the run prints): a fault algorithm of each type called
// by each of its methods, the states of the reporting objects called by their own methods, and the baselines of a COV
// subscription compared with a value that is held in the other form. No exception may leave the stack, fault
// parameters that say they are valid encode what they do when nothing fails, and the first line that a failure writes
// is the convention's "Out of memory" or its owner's own words.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/cov/BACnetStackCOVSubscription.h"
#include "stack/reporting/events/BACnetStackAlertEnrollmentObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/faults/BACnetExtendedFaultAlgorithm.h"
#include "stack/reporting/faults/BACnetOutOfRangeFaultAlgorithm.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/types/cov/BACnetCOVSubscription.h"
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/FaultArms.h"
#include "stack/types/time/BACnetDateTime.h"
#include "support/FakeHost.h"
#include "support/Hex.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class ReportingDoorsSweep : public OutOfMemory {};

using Octets8 = std::vector<uint8_t>;

constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};

// Fault algorithms

// What each algorithm is asked whether it can monitor: numbers, a text, a state, a list, a bit string, a property
// that the type does not have, and a proprietary type.
constexpr std::pair<ObjectType, PropertyId> kMonitored[] = {
    {ObjectType::analogInput, PropertyId::presentValue}, {ObjectType::characterstringValue, PropertyId::presentValue},
    {ObjectType::lifeSafetyPoint, PropertyId::mode},     {ObjectType::lift, PropertyId::faultSignals},
    {ObjectType::analogInput, PropertyId::statusFlags},  {ObjectType::analogInput, PropertyId::faultSignals},
    {ObjectType{200}, PropertyId::presentValue},
};

constexpr ObjectType kObjectTypes[] = {ObjectType::analogInput, ObjectType::accumulator, ObjectType::accessDoor,
                                       ObjectType::lift,        ObjectType::loop,        ObjectType::device};

// The inputs that each algorithm is given, as values that a host or a peer gives.
struct FaultInputs {
  std::vector<BACnetAbstractSyntaxType> values;
  BACnetAbstractSyntaxType statusFlags;
  BACnetAbstractSyntaxType notFlags;
};

std::shared_ptr<const FaultInputs> MakeFaultInputs() {
  const FailingAllocator::Pause pause;
  auto inputs = std::make_shared<FaultInputs>();
  for (const std::string_view hex : {"44 42 D2 00 00", "21 07", "91 05", "75 06 00 41 4C 41 52 4D", "82 04 40"}) {
    BACnetAbstractSyntaxType& value = inputs->values.emplace_back();
    BACnetStackErrorContainer error;
    value.Decode(Hex(hex), error);
    value.SetValid(true);
  }
  inputs->statusFlags = BACnetAbstractSyntaxType(TryMake<BACnetStatusFlags>(false, false, true, false));
  inputs->notFlags = BACnetAbstractSyntaxType(TryMake<BACnetPrimitiveUINT>(4u));
  return inputs;
}

// Every method of an algorithm that `arm` configures, in the order in which a device calls them, with the refusals
// that a peer's or a host's mistakes meet. Answers what it built of its parameters.
void CallEachMethod(const BACnetFaultParameterBase* arm, const FaultInputs& inputs, BACnetFaultParameter& built) {
  const FaultType type = arm ? arm->GetFaultType() : FaultType::none;
  auto algorithm = BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(type);
  if (!algorithm) return;
  for (const auto& [objectType, property] : kMonitored) {
    algorithm->CanObjectPropertyBeMonitoredByFault(objectType, property);
  }
  for (const ObjectType objectType : kObjectTypes) {
    BACnetFaultAlgorithm::IsMonitoredValueProperty(objectType, PropertyId::presentValue);
  }
  // A device gives a fresh algorithm its parameters, and deletes one that refuses them. Another type's arm is refused
  // before anything changes; NONE's own is taken.
  if (arm && !algorithm->ApplyFaultParameters(*arm)) return;
  algorithm->ApplyFaultParameters(BACnetFaultParameterNone());
  if (auto* extended = dynamic_cast<BACnetExtendedFaultAlgorithm*>(algorithm.get())) {
    extended->SetExtendedFaultParameters(70000, 1);
  }
  const BACnetDeviceObjectPropertyReference reference(ObjectType::analogInput, 1, PropertyId::presentValue, {},
                                                      FakeHost::kDevice);
  if (algorithm->HasPropertyReference() || type == FaultType::none) {
    algorithm->SetAlgorithmPropertyReference(BACnetDeviceObjectPropertyReference());
    algorithm->SetAlgorithmPropertyReference(reference);
  }
  algorithm->UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1);
  algorithm->SetStatusFlags(&inputs.notFlags);
  algorithm->SetStatusFlags(nullptr);
  BACnetFaultAlgorithm::EventValues eventValues;
  for (const BACnetAbstractSyntaxType& value : inputs.values) {
    algorithm->SetMonitoredValue(value, ObjectType::analogInput);
    algorithm->HasConfigurationError();
    algorithm->Run({value, ObjectType::analogInput, &inputs.statusFlags}, &eventValues);
  }
  algorithm->BuildFaultParameters(built);
  algorithm->Reset();
  algorithm->HasConfigurationError();
}

// The numbers of a FAULT_OUT_OF_RANGE algorithm, compared within their datatype and across two.
void CompareOutOfRangeValues() {
  const BACnetPrimitiveREAL real(2.5f);
  const BACnetPrimitiveUINT number(3);
  const auto limit = OutOfRangeValue::From(&real);
  const auto other = OutOfRangeValue::From(&number);
  if (!limit || !other || OutOfRangeValue::From(nullptr)) return;
  const OutOfRangeValue zero = limit->Zero();
  [[maybe_unused]] const bool within = zero < *limit && zero <= *limit;
  [[maybe_unused]] const bool across = *limit < *other || *other <= *limit;
}

TEST_F(ReportingDoorsSweep, FaultAlgorithmsByEachMethod) {
  const auto inputs = MakeFaultInputs();
  std::vector<Operation> operations;
  for (const std::string_view hex : kFaultParameterSamples) {
    const auto parameters = std::make_shared<BACnetFaultParameter>(Decoded<BACnetFaultParameter>(hex));
    Octets8 expected;
    {
      const FailingAllocator::Pause pause;
      const LogCapture log;
      BACnetFaultParameter built;
      CallEachMethod(parameters->GetParameter(), *inputs, built);
      if (built.IsValid()) expected = EncodingOf(built);
    }
    operations.push_back(
        {"each method of the algorithm of fault parameters " + std::string(hex), [parameters, inputs, expected] {
           auto built = std::make_shared<BACnetFaultParameter>();
           return Trial{[=] {
                          CallEachMethod(parameters->GetParameter(), *inputs, *built);
                          CompareOutOfRangeValues();
                        },
                        [=]() -> std::string {
                          if (!built->IsValid()) return {};
                          const Octets8 encoding = EncodingOf(*built);
                          return encoding == expected ? "" : "valid fault parameters encode " + ToHex(encoding);
                        }};
         }});
  }
  Sweep([&] { return operations; });
}

// The states of the reporting objects

// A device with Analog Input 1, whose host answers its Reliability and Out_Of_Service.
std::shared_ptr<FakeHost> MakeHostOfAnInput() {
  auto host = std::make_shared<FakeHost>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  device.AddObject(kInput);
  device.SetPropertyEnabled(kInput, PropertyId::outOfService, true);
  device.SetPropertyEnabled(kInput, PropertyId::reliability, true);
  host->Serve(kInput, PropertyId::reliability, FakeHost::Enumerated{70000});
  host->Serve(kInput, PropertyId::outOfService, true);
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// What a device asks of an object's event reporting, besides its evaluation and its properties, from setting it up to
// clearing it.
void CallAlarmAndEventObject(const ObjectContext& context) {
  using enum EventTransition;
  BACnetStackAlarmAndEventObject state;
  state.SetEventEnable(kAllTransitions);
  state.SetEventDetectionEnable(true);
  state.GetEventAlgorithmByEventType(EventType::outOfRange);
  state.SetEventAlgorithmAndTakeControl(TryMake<ScriptedAlgorithm<BACnetAccessEventEventAlgorithm>>());
  state.GetEventAlgorithmByEventType(EventType::accessEvent);
  if (auto* access = state.GetEventAlgorithm<BACnetAccessEventEventAlgorithm>()) {
    access->SetAccessEventAndTime(5, BACnetDateTime(1714564800, 0));
  }
  state.SetFaultAlgorithmAndTakeControl(nullptr);
  state.SetFaultAlgorithmAndTakeControl(BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(FaultType::none));
  state.AckTransition(toOffnormal);
  state.GetEventTimeStampByTransition(toFault);
  state.GetNotificationParametersOfPreviousTransition(toNormal);
  for (const ObjectType type : kObjectTypes) {
    BACnetStackAlarmAndEventObject::GetIntrinsicMonitoredProperty(type);
    BACnetStackAlarmAndEventObject::IsEventReportingInputProperty(type, PropertyId::presentValue);
    BACnetEventAlgorithm::IsMonitoredValueProperty(type, PropertyId::presentValue);
  }
  BACnetStackAlarmAndEventObject::ReadHostFirstStageReliability(context);
  BACnetStackAlarmAndEventObject::ReadHostOutOfService(context);
  BACnetStackErrorContainer error;
  const BACnetAbstractSyntaxType off(TryMake<BACnetPrimitiveBOOL>(false));
  static_cast<void>(state.WriteGenerated(context, {PropertyId::eventDetectionEnable, {}, off, error}));
  static_cast<void>(state.SetProperty(context, {PropertyId::faultHighLimit, {}, off, error}));
  state.Clear();
}

void CallOtherStates(const ObjectContext& context) {
  using enum EventTransition;
  BACnetStackAlertEnrollmentObject alerts;
  BACnetStackErrorContainer error;
  const BACnetAbstractSyntaxType off(TryMake<BACnetPrimitiveBOOL>(false));
  static_cast<void>(alerts.WriteGenerated(context, {PropertyId::eventDetectionEnable, {}, off, error}));
  static_cast<void>(alerts.WriteGenerated(context, {PropertyId::ackedTransitions, {}, off, error}));
  alerts.SetEventDetectionEnable(false);
  alerts.Clear();

  BACnetStackEventEnrollmentObject enrollment(
      {ObjectType::analogInput, 1, PropertyId::presentValue, {}, FakeHost::kDevice});
  enrollment.GetMonitoredLocalObject(FakeHost::kDevice);
  enrollment.OnDeviceRenumbered(context.device, FakeHost::kDevice, FakeHost::kDevice + 1);

  BACnetStackNotificationClass notificationClass(5, {{1, 2, 3}}, {{true, false, true}});
  notificationClass.GetPriorityForState(EventState::fault);
  notificationClass.GetAckRequiredForState(EventState::highLimit);
  notificationClass.GetRecipient(3);
  notificationClass.Clear();

  EventReportingProperties properties;
  properties.eventEnable[toFault] = true;
  properties.ForgetTransitions();

  ScriptedAlgorithm<BACnetChangeOfTimerEventAlgorithm> timer;
  timer.SetUpdateTime(BACnetDateTime(1714564800, 0));
  timer.SetTimerTransitionValues(TimerTransition::idleToRunning, 60, BACnetDateTime(1714564860, 0));
  timer.UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1);
}

// A Notification Forwarder of the device that forwards to Device 8 and Device 9.
struct ForwarderScene {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  BACnetStackNotificationForwarder* forwarder = nullptr;
};

ForwarderScene MakeForwarderScene() {
  ForwarderScene scene;
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = scene.host->AddIpDevice();
  constexpr BACnetObjectIdentifier kForwarder{ObjectType::notificationForwarder, 1};
  scene.forwarder = device.AddObjectWithState<BACnetStackNotificationForwarder>(kForwarder.GetInstance());
  device.SetPropertyEnabled(kForwarder, PropertyId::recipientList, true);
  device.SetPropertyWritable(kForwarder, PropertyId::recipientList, true);
  EXPECT_EQ(scene.host->Write(kForwarder, PropertyId::recipientList,
                              "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 08 21 03 10 82 05 E0 "
                              "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 09 21 03 10 82 05 E0"),
            "ok");
  scene.host->Run();
  scene.host->TakeSent();
  RunInHost(scene.host->callbacks);
  return scene;
}

TEST_F(ReportingDoorsSweep, StatesOfTheReportingObjects) {
  const std::vector<Operation> operations = {
      {"a Notification Forwarder told that a device that it names has a new number, which it binds",
       [] {
         auto scene = std::make_shared<ForwarderScene>(MakeForwarderScene());
         return Trial{[scene] { scene->forwarder->OnDeviceRenumbered(scene->host->Device(), 8, 20); }};
       }},
      {"an object's event reporting set up, asked and cleared",
       [] {
         auto host = MakeHostOfAnInput();
         return Trial{[host] { CallAlarmAndEventObject({host->Device(), host->callbacks, kInput}); }};
       }},
      {"an Alert Enrollment, an Event Enrollment, a Notification Class and an algorithm's inputs",
       [] {
         auto host = MakeHostOfAnInput();
         return Trial{[host] { CallOtherStates({host->Device(), host->callbacks, kInput}); }};
       }},
  };
  Sweep([&] { return operations; });
}

// COV values and baselines

// A value that the baseline holds decoded, and the same value as encoded octets: telling them apart encodes one.
struct TwoForms {
  BACnetAbstractSyntaxType decoded;
  BACnetAbstractSyntaxType encoded;
};

std::shared_ptr<const TwoForms> MakeTwoForms() {
  const FailingAllocator::Pause pause;
  auto forms = std::make_shared<TwoForms>();
  forms->decoded = BACnetAbstractSyntaxType(TryMake<BACnetPrimitiveUINT>(8u));
  EXPECT_TRUE(forms->encoded.GetEncodedBuffer().Insert(forms->decoded));
  return forms;
}

// The values of COV and of a Notification Forwarder's subscriptions, set and compared by their own methods.
void CallCovValues() {
  BACnetCovReference reference(PropertyId::presentValue, {}, 0.5f, true);
  reference.GetCovIncrement();
  reference.SetCovReference(PropertyId::statusFlags, 2, std::nullopt, false);
  BACnetCovSubscriptionSpecification specification;
  specification.SetObjectIdentifier(kInput);
  const BACnetCOVSubscription subscription;
  subscription.GetCovIncrement();
  BACnetEventNotificationSubscription entry;
  entry.SetTimeRemaining(0);
  entry.SetTimeRemaining(10);
  entry.MatchesListEntry(BACnetEventNotificationSubscription());
  entry.Reset();
}

TEST_F(ReportingDoorsSweep, CovValuesAndBaselines) {
  const auto forms = MakeTwoForms();
  const std::vector<Operation> operations = {
      {"the values of COV and of subscriptions to notifications set and compared",
       [] { return Trial{[] { CallCovValues(); }}; }},
      {"a baseline compared with the same value encoded",
       [forms] {
         auto baseline = std::make_shared<CovBaseline>();
         {
           const FailingAllocator::Pause pause;
           EXPECT_TRUE(baseline->Store(forms->decoded, "Out of memory"));
         }
         return Trial{[=] { baseline->DiffersFrom(forms->encoded); }};
       }},
      {"a subscription's Current_Command_Priority compared with the same priority encoded",
       [forms] {
         auto subscription = std::make_shared<BACnetStackCOVSubscription>();
         {
           const FailingAllocator::Pause pause;
           EXPECT_TRUE(subscription->ReplaceValueSourceSlot(
               BACnetStackCOVSubscription::ValueSourceSlot::commandPriority, forms->decoded));
         }
         return Trial{[=] { subscription->HasCurrentCommandPriorityChanged(forms->encoded); }};
       }},
  };
  Sweep([&] { return operations; });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
