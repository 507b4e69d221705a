/*
 * Checks how an object's event state follows the reliability its host gives, its fault algorithm
 * and its event algorithm. A test changes a value through the fixture's helpers, which makes the
 * stack evaluate the object, then compares the reported transitions, the encoded properties and
 * the log. TakeTransitions empties what it returns, so an expectation covers only the steps since
 * the previous one. Transitions are pairs of state numbers: 0 is normal, 1 fault and 3 the high
 * limit. The effect of some writes shows only after host.Advance, so the order of write, tick and
 * expectation matters.
 */
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"

namespace QVRBACnetStack {
namespace {

// Encoded time stamps are compared as text, so spacing and capitals count. An entry reads kNever
// until its transition has taken place, and again once detection has been switched off.
constexpr std::string_view kNever = "2E A4 FF FF FF FF B4 FF FF FF FF 2F";
constexpr std::string_view kNoon = "2E A4 7C 05 01 03 B4 0C 00 00 00 2F";

class IntrinsicReporting : public ReportingFixture {
 protected:
  std::string Read(PropertyId property, std::optional<uint32_t> index = {}) {
    return host.Read(kInput, property, index);
  }
  std::string Write(PropertyId property, std::string_view value) { return host.Write(kInput, property, value); }

  // AddReporting runs while the fixture is built, so the object already reports when a test body
  // starts and a test attaches only the algorithms it needs.
  BACnetStackAlarmAndEventObject& state = AddReporting();
};

TEST_F(IntrinsicReporting, AHostFaultIsReportedOnceAndAwaitsItsAcknowledgement) {
  ChangeReliability(1);
  EXPECT_EQ(TakeTransitions(), "0 to 1");
  // The event values carry the new reliability, the status flags and the present value, which is
  // 20 until a test changes it.
  EXPECT_EQ(spy.eventValues, "FE 13 09 01 1A 04 C0 2E 09 55 2E 44 41 A0 00 00 2F 2F FF 13");
  EXPECT_EQ(Read(PropertyId::statusFlags), "82 04 C0");
  // A reset object reads E0 here. A0 lacks the middle bit, the one for transitions to fault, and
  // the bit is still missing at the end of the test because returning to normal acknowledges
  // nothing.
  EXPECT_EQ(Read(PropertyId::ackedTransitions), "82 05 A0");

  host.Advance(10);
  // The clock has moved by 10 seconds, so if the same reliability were taken as a new transition,
  // entry 2 would no longer read kNoon.
  ChangeReliability(1);
  EXPECT_EQ(TakeTransitions(), "");
  EXPECT_EQ(Read(PropertyId::eventTimeStamps, 2), kNoon);
  EXPECT_EQ(Read(PropertyId::eventTimeStamps, 3), kNever);
  EXPECT_EQ(Read(PropertyId::eventTimeStamps, 4), "error 2/42");

  // A different reliability while in fault counts as a transition from fault to fault, so going
  // from 1 to 4 is reported although the state stays the same.
  ChangeReliability(4);
  ChangeReliability(0);
  EXPECT_EQ(TakeTransitions(), "1 to 1, 1 to 0");
  EXPECT_EQ(Read(PropertyId::ackedTransitions), "82 05 A0");
}

TEST_F(IntrinsicReporting, ATransitionThatIsNotEnabledTakesPlaceInSilence) {
  // This clears the bit for transitions to fault. Only the notification is held back: the state
  // and the time stamp change as usual.
  EXPECT_EQ(Write(PropertyId::eventEnable, "82 05 A0"), "ok");
  ChangeReliability(1);
  EXPECT_EQ(TakeTransitions(), "");
  EXPECT_EQ(Read(PropertyId::eventState), "91 01");
  EXPECT_EQ(Read(PropertyId::eventTimeStamps, 2), kNoon);
}

TEST_F(IntrinsicReporting, AnAlarmThatAFaultHidFollowsItsEnd) {
  AttachFaultAlgorithm(state, kZeroToHundred);
  AttachEventAlgorithm(state);
  ChangeValue(105);
  EXPECT_EQ(Read(PropertyId::reliability), "91 02");
  // 60 is inside the fault range of 0 to 100 but above the event algorithm's limit. The one change
  // therefore yields two transitions, first from fault to normal and then from normal to the high
  // limit, never straight from 1 to 3.
  ChangeValue(60);
  EXPECT_EQ(TakeTransitions(), "0 to 1, 1 to 0, 0 to 3");
  // The way into fault has no such stop: the fault algorithm outranks the alarm and takes the
  // object from 3 to 1 directly.
  ChangeValue(-1);
  EXPECT_EQ(TakeTransitions(), "3 to 1");
}

TEST_F(IntrinsicReporting, TheHostsFaultHoldsOverTheAlgorithmsWithoutRepeatingIt) {
  AttachFaultAlgorithm(state, kZeroToHundred);
  ChangeValue(105);
  // The algorithm already found reliability 2 for 105, so the host's own 2 changes nothing. Taking
  // it back changes nothing either, as 105 is still out of range and the algorithm's fault stands.
  ChangeReliability(2);
  ChangeReliability(0);
  EXPECT_EQ(TakeTransitions(), "0 to 1");

  // The value came back into range while the host's fault kept the algorithm from running.
  ChangeReliability(1);
  ChangeValue(20);
  // With the host's fault gone the fault algorithm has to judge the value 20 afresh. If its old
  // finding for 105 were used, the object would stay in fault and the last transition would be 1
  // to 1.
  ChangeReliability(0);
  EXPECT_EQ(TakeTransitions(), "1 to 1, 1 to 0");
}

TEST_F(IntrinsicReporting, TheTickEndsATimeDelayAndThenLeavesTheHostAlone) {
  auto& algorithm = AttachEventAlgorithm(state);
  algorithm.timeDelay = 5;
  ChangeValue(60);
  // Any further evaluation during the delay must not restart it. The transition is due 5 seconds
  // after the value changed, so 4 seconds give nothing and the fifth gives 0 to 3.
  ChangeReliability(0);
  host.Advance(4);
  EXPECT_EQ(TakeTransitions(), "");
  host.Advance(1);
  EXPECT_EQ(TakeTransitions(), "0 to 3");

  // A delay that the value takes back, and one that switching detection off ends.
  ChangeValue(20);
  ChangeValue(60);
  // Going to 20 starts a delay towards normal, and 60 matches the current state again. The object
  // has to leave the pending queue then, or the tick would go on evaluating it.
  EXPECT_TRUE(device.GetPendingAlarmAndEventQueue().empty());
  ChangeValue(20);
  EXPECT_EQ(Write(PropertyId::eventDetectionEnable, "10"), "ok");
  // This tick passes before the callback is replaced, because from then on a single read of a real
  // value fails the test.
  host.Advance(1);

  host.callbacks.CallbackGetPropertyReal = [](auto&&...) {
    ADD_FAILURE() << "an idle tick read a value";
    return false;
  };
  host.Advance(10);
  EXPECT_EQ(TakeTransitions(), "");
}

TEST_F(IntrinsicReporting, InhibitingTheEventAlgorithmReturnsToNormal) {
  AttachEventAlgorithm(state);
  ChangeValue(60);
  EXPECT_EQ(Write(PropertyId::eventAlgorithmInhibit, "11"), "ok");
  // The write itself does not show a transition; by the next tick the alarm has returned to
  // normal. The change to 70 then raises nothing, though it is above the limit.
  host.Advance(1);
  ChangeValue(70);
  EXPECT_EQ(TakeTransitions(), "0 to 3, 3 to 0");
  EXPECT_EQ(Write(PropertyId::eventAlgorithmInhibit, "10"), "ok");
  ChangeValue(80);
  EXPECT_EQ(TakeTransitions(), "0 to 3");
}

TEST_F(IntrinsicReporting, WhileInhibitedOnlyAnObjectOutOfServiceTakesTheHostsReliability) {
  ChangeReliability(1);
  EXPECT_EQ(Write(PropertyId::reliabilityEvaluationInhibit, "11"), "ok");
  host.Advance(1);
  EXPECT_EQ(TakeTransitions(), "0 to 1, 1 to 0");
  // The host still gives reliability 1, but while evaluation is inhibited the property reads as 0.
  EXPECT_EQ(Read(PropertyId::reliability), "91 00");

  Change(kInput, PropertyId::outOfService, true);
  // Going out of service lets the host's reliability count again despite the inhibition, but not
  // within the change itself: the state is still normal until the tick.
  EXPECT_EQ(state.GetEventState(), EventState::normal);
  host.Advance(1);
  EXPECT_EQ(TakeTransitions(), "0 to 1");
  EXPECT_EQ(Read(PropertyId::reliability), "91 01");
}

TEST_F(IntrinsicReporting, SwitchingDetectionOffForgetsEverythingButTheReliability) {
  AttachFaultAlgorithm(state, kZeroToHundred);
  ChangeValue(105);
  TakeTransitions();
  EXPECT_EQ(Write(PropertyId::eventDetectionEnable, "10"), "ok");
  ChangeValue(-1);
  EXPECT_EQ(TakeTransitions(), "");
  EXPECT_EQ(Read(PropertyId::eventState), "91 00");
  EXPECT_EQ(Read(PropertyId::ackedTransitions), "82 05 E0");
  EXPECT_EQ(Read(PropertyId::eventTimeStamps, 2), kNever);
  // Reliability is the exception, as the fault algorithm goes on judging the value: 105 gave 2,
  // and -1 now gives 3.
  EXPECT_EQ(Read(PropertyId::reliability), "91 03");

  EXPECT_EQ(Write(PropertyId::eventDetectionEnable, "11"), "ok");
  // The same value as before is enough for a transition, since switching off had put the state
  // back to normal.
  ChangeValue(-1);
  EXPECT_EQ(TakeTransitions(), "0 to 1");
}

TEST_F(IntrinsicReporting, AFaultLimitNeedsTheHostsConsentAndIsEvaluatedAtOnce) {
  AttachFaultAlgorithm(state, kZeroToHundred);
  Allow(kInput, {PropertyId::faultHighLimit, PropertyId::faultLowLimit});
  // The host's callback has the last word on a limit. It refuses what is not above zero, and the
  // peer receives the error code set here while the old limit stays.
  host.callbacks.CallbackSetPropertyReal = [](const PropertyAddress&, float value, uint8_t, ErrorCode& error) {
    error = ErrorCode::valueOutOfRange;
    return value > 0;
  };
  EXPECT_EQ(Write(PropertyId::faultLowLimit, "44 BF 80 00 00"), "error 2/37");
  EXPECT_EQ(Read(PropertyId::faultLowLimit), "44 00 00 00 00");
  EXPECT_EQ(Write(PropertyId::faultHighLimit, "44 41 20 00 00"), "ok");
  // The new high limit is 10 and the present value still 20, so the object goes into fault
  // although its value never changed.
  host.Advance(1);
  EXPECT_EQ(TakeTransitions(), "0 to 1");

  // This puts the low limit above the high one. The reliability then reports the contradiction
  // instead of a value out of range, and it reads so without a tick.
  EXPECT_EQ(Write(PropertyId::faultLowLimit, "44 42 C8 00 00"), "ok");
  EXPECT_EQ(Read(PropertyId::reliability), "91 0A");
}

TEST_F(IntrinsicReporting, RefusesWhatItsPropertiesCannotHold) {
  EXPECT_EQ(Write(PropertyId::notifyType, "91 02"), "error 2/37");
  EXPECT_EQ(Write(PropertyId::notifyType, "91 01"), "ok");
  EXPECT_EQ(Write(PropertyId::eventEnable, "82 04 F0"), "error 2/9");
  EXPECT_EQ(Write(PropertyId::notificationClass, "21 06"), "error 2/37");
  // The input refers to its class by number, so renumbering the class from kClass to 9 has to
  // change the input's property too.
  EXPECT_TRUE(
      device.UpdateObjectIdentifier({ObjectType::notificationClass, kClass}, {ObjectType::notificationClass, 9}));
  EXPECT_EQ(Read(PropertyId::notificationClass), "21 09");
}

TEST_F(IntrinsicReporting, AnAlgorithmThatMisbehavesChangesNothing) {
  auto& algorithm = AttachEventAlgorithm(state);
  for (const auto& [result, line] : {std::pair{RunResult::failed, "when running the event algorithm"},
                                     {RunResult::toFault, "PANIC: Event algorithms only handle"}}) {
    algorithm.forcedResult = result;
    ChangeValue(60);
    EXPECT_THAT(log.Take(), HasSubstr(line));
  }
  EXPECT_EQ(TakeTransitions(), "");
  // The refused results must not put the algorithm out of use. A valid result from the same
  // algorithm is reported next, even one that goes from normal to normal.
  algorithm.forcedResult = RunResult::normalToNormal;
  ChangeValue(60);
  EXPECT_EQ(TakeTransitions(), "0 to 0");
}

TEST_F(IntrinsicReporting, AFaultAlgorithmThatAnswersForTheEventAlgorithmChangesNothing) {
  struct Misbehaving : BACnetFaultAlgorithm {
    bool CanObjectPropertyBeMonitoredByFault(ObjectType, PropertyId) const override { return true; }
    RunResult Run(const AlgorithmInput&, EventValues*) override { return result; }
    RunResult result = RunResult::nothing;
  };
  state.SetFaultAlgorithmAndTakeControl(std::make_unique<Misbehaving>());
  // The state owns the algorithm, so the test borrows it back to change its answer between runs.
  // The cast holds because the line above installed this very type.
  auto& algorithm = static_cast<Misbehaving&>(*state.GetFaultAlgorithm());
  for (const auto& [result, line] : {std::pair{RunResult::toOffnormal, "not toOffNormal"},
                                     {RunResult::toNormal, "not toOffNormal"},
                                     {RunResult::timeDelay, "there is no timeDelay"},
                                     {RunResult{12}, "there is no timeDelay"}}) {
    algorithm.result = result;
    ChangeValue(60);
    EXPECT_THAT(log.Take(), HasSubstr(line));
  }
  EXPECT_EQ(TakeTransitions(), "");
  EXPECT_EQ(Read(PropertyId::eventState), "91 00");
  EXPECT_EQ(Read(PropertyId::eventTimeStamps, 1), kNever);
  EXPECT_TRUE(device.GetPendingAlarmAndEventQueue().empty());
}

// Counts its deletions.
template <class Base>
struct Counted : Base {
  // Only a reference to the counter is kept, so the counter has to outlive the object.
  explicit Counted(int& deletions) : deletions(deletions) {}
  ~Counted() override { ++deletions; }
  int& deletions;
};

TEST(AlarmAndEventObject, HandedTheAlgorithmsItHoldsKeepsThem) {
  struct FaultAlgorithm : BACnetFaultAlgorithm {
    bool CanObjectPropertyBeMonitoredByFault(ObjectType, PropertyId) const override { return true; }
    RunResult Run(const AlgorithmInput&, EventValues*) override { return RunResult::nothing; }
  };
  // Declared before the state, and so destroyed after it, because the algorithms count into it
  // when they are deleted.
  int deletions = 0;
  BACnetStackAlarmAndEventObject state;
  auto* event = new Counted<ScriptedAlgorithm<OutOfRangeBase>>(deletions);
  auto* fault = new Counted<FaultAlgorithm>(deletions);
  for (int time = 0; time < 2; ++time) {
    // The second round wraps pointers that the state already owns. The setters have to notice
    // this: deleting the old algorithm first would leave the state with a dangling pointer.
    state.SetEventAlgorithmAndTakeControl(std::unique_ptr<BACnetEventAlgorithm>(event));
    EXPECT_TRUE(state.SetFaultAlgorithmAndTakeControl(std::unique_ptr<BACnetFaultAlgorithm>(fault)));
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(state.GetEventAlgorithm(), event);
    EXPECT_EQ(state.GetFaultAlgorithm(), fault);
  }
  state.Clear();
  EXPECT_EQ(deletions, 2);
}

TEST_F(IntrinsicReporting, ALifeSafetyAlgorithmRunsInFaultButCannotLeaveIt) {
  auto& algorithm = AttachEventAlgorithm<ScriptedAlgorithm<BACnetChangeOfLifeSafetyEventAlgorithm>>(state);
  AttachFaultAlgorithm(state, kZeroToHundred);
  ChangeValue(105);
  ChangeValue(106);
  // Two changes make a single run of the event algorithm, and its result does not take the object
  // out of fault.
  EXPECT_EQ(algorithm.runs, 1);
  EXPECT_EQ(state.GetEventState(), EventState::fault);
}

TEST_F(IntrinsicReporting, ALiftsListedFaultEndsWithAnEmptyList) {
  constexpr BACnetObjectIdentifier kLift{ObjectType::lift, 1};
  AddObject(kLift);
  Allow(kLift, {PropertyId::faultSignals});
  AttachFaultAlgorithm(AddReporting(kLift), "7E 0E 0C 0E C0 00 01 1A 01 CF 0F 7F");
  std::optional<uint32_t> signal = 2;
  // An empty list is told by succeeding without touching the value. The first update finds signal
  // 2 in the list, the second finds nothing.
  host.callbacks.CallbackGetListOfEnumerations = [&](const PropertyAddress&, uint32_t, uint32_t& value, bool&) {
    value = signal.value_or(value);
    return true;
  };
  host.stack.UpdateValue(FakeHost::kDevice, kLift, PropertyId::faultSignals);
  signal.reset();
  host.stack.UpdateValue(FakeHost::kDevice, kLift, PropertyId::faultSignals);
  EXPECT_EQ(TakeTransitions(), "0 to 1, 1 to 0");
  // These are the values of the latest transition, the one back to normal, and the list of signals
  // in them is empty.
  EXPECT_EQ(spy.eventValues, "FE 13 09 00 1A 04 00 2E 0A 01 CF 2E 2F 2F FF 13");
}

TEST_F(IntrinsicReporting, ALoopFeedsItsLimitsAndReportsItsOwnProperties) {
  constexpr BACnetObjectIdentifier kLoop{ObjectType::loop, 1};
  AddObject(kLoop);
  Allow(kLoop, {PropertyId::errorLimit});
  auto& algorithm = AttachEventAlgorithm<ScriptedAlgorithm<BACnetFloatingLimitEventAlgorithm>>(AddReporting(kLoop));
  // These values are served before the setpoint changes, because that change runs the algorithm,
  // which needs them. They differ from one another so that a mix-up would show in the event values
  // below.
  host.Serve(kLoop, PropertyId::presentValue, 1.0f);
  host.Serve(kLoop, PropertyId::controlledVariableValue, 2.0f);
  host.Serve(kLoop, PropertyId::errorLimit, 3.0f);
  Change(kLoop, PropertyId::setpoint, 20.0f);
  // Without separate difference limits the error limit applies to both sides: 20 - 3 = 17 and 20 +
  // 3 = 23. Once the low difference limit of 2 is enabled, it replaces the error limit below the
  // setpoint: 20 - 2 = 18.
  EXPECT_EQ(std::pair(algorithm.GetLowLimit(), algorithm.GetHighLimit()), std::pair(17.0f, 23.0f));
  Allow(kLoop, {PropertyId::lowDiffLimit});
  Change(kLoop, PropertyId::lowDiffLimit, 2.0f);
  EXPECT_EQ(algorithm.GetLowLimit(), 18.0f);

  Change(kLoop, PropertyId::reliability, FakeHost::Enumerated{4});
  EXPECT_EQ(TakeTransitions(), "0 to 1");
  EXPECT_THAT(spy.eventValues,
              HasSubstr("09 55 2E 44 3F 80 00 00 2F 09 15 2E 44 40 00 00 00 2F 09 6C 2E 44 41 A0 00 00 2F"));
}

TEST_F(IntrinsicReporting, ACommandFailureIsJudgedOnlyWithItsFeedback) {
  struct Algorithm : ScriptedAlgorithm<BACnetCommandFailureEventAlgorithm> {
    using BACnetCommandFailureEventAlgorithm::feedbackValue_;
  };
  constexpr BACnetObjectIdentifier kOutput{ObjectType::binaryOutput, 1};
  AddObject(kOutput);
  for (uint32_t slot = 1; slot <= 16; ++slot) host.Serve(kOutput, PropertyId::priorityArray, true, slot);
  host.Serve(kOutput, PropertyId::relinquishDefault, FakeHost::Enumerated{0});
  auto& algorithm = AttachEventAlgorithm<Algorithm>(AddReporting(kOutput));
  Change(kOutput, PropertyId::presentValue, FakeHost::Enumerated{0});
  // The feedback value is not enabled yet, so the evaluation stops before the algorithm. The
  // single run counted below therefore belongs to the second change.
  EXPECT_THAT(log.Take(), HasSubstr("failed to GetProperty Feedback_Value"));
  Allow(kOutput, {PropertyId::feedbackValue});
  Change(kOutput, PropertyId::feedbackValue, FakeHost::Enumerated{1});
  ASSERT_EQ(algorithm.runs, 1);
  EXPECT_EQ(Encoded(*algorithm.feedbackValue_), "91 01");
}

TEST_F(IntrinsicReporting, ANetworkPortReportsItsFailedRenewal) {
  constexpr BACnetObjectIdentifier kPort{ObjectType::networkPort, FakeHost::kIpPort};
  AddReporting(kPort);
  // The port's own state is the source of this fault; neither the host nor a fault algorithm
  // supplies the reliability. UpdateValue then makes the stack look at it.
  device.FindState<BACnetStackNetworkPortBase>(FakeHost::kIpPort)->SetFdRegistrationRenewalFailed(true);
  host.stack.UpdateValue(FakeHost::kDevice, kPort, PropertyId::reliability);
  EXPECT_EQ(TakeTransitions(), "0 to 1");
  EXPECT_EQ(host.Read(kPort, PropertyId::reliability), "91 13");
  EXPECT_EQ(host.Write(kPort, PropertyId::reliabilityEvaluationInhibit, "11"), "ok");
  // Inhibiting evaluation hides the fault from readers at once, while the failed renewal remains
  // set in the port.
  EXPECT_EQ(host.Read(kPort, PropertyId::reliability), "91 00");
}

}  // namespace
}  // namespace QVRBACnetStack
