/*
 * Sets up a fake host with one device whose reporting of events and faults a test can drive step
 * by step. The fixture's constructor adds notification class 5 and analog input 1; a test then
 * calls AddReporting or AddEnrollment and may attach an event or fault algorithm to the object it
 * gets back. Change serves a new value from the host and then tells the stack, and
 * NotificationSpy, itself an object in the device, writes down the notifications offered to it.
 * ScriptedAlgorithm stands in for a real event algorithm where a test needs a plain threshold, a
 * delay or a forced result.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/EventNotificationHook.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {

using testing::HasSubstr;

// An event algorithm of any type that is in HIGH_LIMIT while the value is above 50, after a time delay.
template <class Base>
class ScriptedAlgorithm : public Base {
 public:
  using EventValues = BACnetEventAlgorithm::EventValues;
  using Base::inputReference_;

  bool CanMonitor(ObjectType, PropertyId) const override { return true; }
  bool AreEventParametersWritable() const override { return writable; }
  bool BuildEventParameters(BACnetEventParameter& built) const override {
    built = parameters;
    return built.IsValid();
  }
  // The algorithm counts as uninitialized until ApplyEventParameters has stored a valid arm, and
  // until then BuildEventParameters returns false.
  bool AreEventParametersUninitialized() const override { return !parameters.IsValid(); }
  PropertyResult ApplyEventParameters(const BACnetEventParameterBase& arm, BACnetStackErrorContainer&) override {
    parameters.SetParameterAndTakeControl(CloneOf(arm));
    return PropertyResult::served;
  }

  int64_t timeDelay = 0;
  std::optional<RunResult> forcedResult;
  bool writable = true;
  BACnetEventParameter parameters;
  int runs = 0;

 private:
  // A forced result is returned before the state is looked at, so the state stays as it was.
  // Otherwise 50 itself still counts as normal, and a due state equal to the current one gives
  // nothing. With timeDelay 5 and a value of 60 first seen at 100, calls up to 104 return
  // timeDelay and the call at 105 changes the state; with timeDelay 0 the first call does.
  RunResult Evaluate(const AlgorithmInput& input, int64_t now, EventValues* eventValues) override {
    ++runs;
    if (forcedResult) return *forcedResult;
    const EventState due = input.value.GetNumericValue() > 50 ? EventState::highLimit : EventState::normal;
    if (due == this->GetCurrentState()) return RunResult::nothing;
    // The start is taken only while no delay is running; taking it on each call would keep pushing
    // the end of the delay away.
    if (!this->IsTimeDelayRunning()) since_ = now;
    if (now < since_ + timeDelay) return RunResult::timeDelay;
    this->ChangeState(due, eventValues);
    return due == EventState::normal ? RunResult::toNormal : RunResult::toOffnormal;
  }
  EventValues CreateEventValues() const override { return nullptr; }

  int64_t since_ = 0;
};

struct OutOfRangeBase : BACnetEventAlgorithm {
  EventType GetEventType() const override { return EventType::outOfRange; }
};

// Notes every notification that the device makes.
struct NotificationSpy : ObjectState, EventNotificationHook {
  static constexpr ObjectType kObjectType = ObjectType::eventLog;

  // Transitions add up until TakeTransitions empties them, as in "0 to 3, 3 to 0", while
  // eventObject and eventValues are overwritten by each offer. A notification without event values
  // clears the earlier ones.
  void Offer(const EventNotificationOffer& offer) override {
    const BACnetEventNotificationRequest& notification = offer.notification;
    if (!transitions.empty()) transitions += ", ";
    transitions += std::to_string(static_cast<unsigned>(notification.GetFromState())) + " to " +
                   std::to_string(static_cast<unsigned>(notification.GetToState()));
    eventObject = {notification.GetEventObjectType(), notification.GetEventObjectInstance()};
    eventValues = notification.HasEventValues() ? Encoded(notification.GetEventValues()) : "";
  }

  std::string transitions;
  // Of the last.
  BACnetObjectIdentifier eventObject;
  std::string eventValues;
};

// A device with Notification Class 5, and Analog Input 1 whose values the host serves.
class ReportingFixture : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
  static constexpr BACnetObjectIdentifier kEnrollment{ObjectType::eventEnrollment, 2};
  static constexpr uint32_t kClass = 5;
  static constexpr BACnetStackNotificationClass::Priorities kPriorities{{63, 64, 192}};
  static constexpr TransitionFlags kAckFaultsOnly{{false, true, false}};
  static constexpr std::string_view kZeroToHundred = "6E 0E 44 00 00 00 00 0F 1E 44 42 C8 00 00 1F 6F";

  ReportingFixture() {
    device.AddObjectWithState<BACnetStackNotificationClass>(kClass, kClass, kPriorities, kAckFaultsOnly);
    AddObject(kInput);
    host.Serve(kInput, PropertyId::presentValue, 20.0f);
  }

  void AddObject(BACnetObjectIdentifier object) {
    device.AddObject(object);
    Allow(object, {PropertyId::reliability, PropertyId::outOfService});
    host.Serve(object, PropertyId::reliability, FakeHost::Enumerated{0});
    host.Serve(object, PropertyId::outOfService, false);
  }

  // Enabled and writable.
  void Allow(BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) {
    for (const PropertyId property : properties) {
      device.SetPropertyEnabled(object, property, true);
      device.SetPropertyWritable(object, property, true);
    }
  }

  template <class State>
  State& Enable(BACnetObjectIdentifier object, State& state) {
    using enum PropertyId;
    Allow(object, {notificationClass, eventEnable, notifyType, ackedTransitions, eventTimeStamps, eventDetectionEnable,
                   eventAlgorithmInhibit, reliabilityEvaluationInhibit});
    state.SetNotificationClass(kClass);
    state.SetEventEnable(kAllTransitions);
    state.SetEventDetectionEnable(true);
    return state;
  }

  BACnetStackAlarmAndEventObject& AddReporting(BACnetObjectIdentifier object = kInput) {
    return Enable(object, *device.AddAlarmAndEventObject(object));
  }

  BACnetStackEventEnrollmentObject& AddEnrollment(const BACnetDeviceObjectPropertyReference& monitored) {
    auto* enrollment =
        device.AddObjectWithState<BACnetStackEventEnrollmentObject>(kEnrollment.GetInstance(), monitored);
    Allow(kEnrollment, {PropertyId::eventParameters, PropertyId::faultParameters, PropertyId::faultType});
    return Enable(kEnrollment, *enrollment);
  }

  template <class Algorithm = ScriptedAlgorithm<OutOfRangeBase>>
  static Algorithm& AttachEventAlgorithm(BACnetStackAlarmAndEventObject& state) {
    // The object owns the algorithm; the returned reference lasts only as long as the object keeps
    // it.
    state.SetEventAlgorithmAndTakeControl(std::make_unique<Algorithm>());
    return *state.GetEventAlgorithm<Algorithm>();
  }

  // The decoded parameters choose the algorithm through their own fault type, so kZeroToHundred
  // gives one for out-of-range with the limits 0.0 and 100.0. The function returns void because
  // ASSERT_TRUE needs that; a failed assertion ends this function, not the test that called it.
  static void AttachFaultAlgorithm(BACnetStackAlarmAndEventObject& state, std::string_view parametersHex) {
    const auto parameters = Decoded<BACnetFaultParameter>(parametersHex);
    const BACnetFaultParameterBase& arm = *parameters.GetParameter();
    state.SetFaultAlgorithmAndTakeControl(BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(arm.GetFaultType()));
    ASSERT_TRUE(state.GetFaultAlgorithm()->ApplyFaultParameters(arm));
  }

  void Change(BACnetObjectIdentifier object, PropertyId property, FakeHost::Value value) {
    // Served first, since UpdateValue is given no value and the new one has to be in place when
    // the stack asks the host for it.
    host.Serve(object, property, std::move(value));
    EXPECT_TRUE(host.stack.UpdateValue(FakeHost::kDevice, object, property));
  }
  void ChangeValue(float value) { Change(kInput, PropertyId::presentValue, value); }
  void ChangeReliability(uint32_t value) { Change(kInput, PropertyId::reliability, FakeHost::Enumerated{value}); }

  // The event states of the notifications since the last call: "0 to 1, 1 to 0".
  std::string TakeTransitions() { return std::exchange(spy.transitions, {}); }

  // The order of these four members matters: device is made from host and spy from device, and log
  // comes first so that it is there before the host is built and outlives it.
  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();
  NotificationSpy& spy = *device.AddObjectWithState<NotificationSpy>(99);
};

}  // namespace QVRBACnetStack
