#include "stack/database/EventReporting.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/events/BACnetStackAlertEnrollmentObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using Reference = BACnetDeviceObjectPropertyReference;

class EventEnrollment : public ReportingFixture {
 protected:
  static constexpr BACnetObjectIdentifier kOther{ObjectType::analogInput, 2};

  std::string Read(PropertyId property) { return host.Read(kEnrollment, property); }
  std::string Write(PropertyId property, std::string_view value) { return host.Write(kEnrollment, property, value); }

  BACnetStackEventEnrollmentObject& enrollment =
      AddEnrollment({ObjectType::analogInput, 1, PropertyId::presentValue, {}, FakeHost::kDevice});
};

TEST_F(EventEnrollment, RunsTheFaultAlgorithmThatAPeerWrites) {
  EXPECT_EQ(Read(PropertyId::faultParameters), "08");
  EXPECT_EQ(Write(PropertyId::faultParameters, kZeroToHundred), "ok");
  EXPECT_EQ(Read(PropertyId::faultParameters), kZeroToHundred);
  EXPECT_EQ(Read(PropertyId::faultType), "91 06");

  ChangeValue(105);
  EXPECT_EQ(TakeTransitions(), "0 to 1");
  EXPECT_EQ(spy.eventObject, kEnrollment);
  EXPECT_EQ(spy.eventValues,
            "FE 13 09 02 1A 04 C0 2E 09 4E 2E 0C 00 00 00 01 19 55 3C 02 05 EF 9E 2F 09 55 2E 44 42 D2 00 00 2F "
            "09 67 2E 91 00 2F 09 6F 2E 82 04 00 2F 2F FF 13");
  EXPECT_EQ(Read(PropertyId::reliability), "91 02");

  // The new algorithm knows of no fault.
  EXPECT_EQ(Write(PropertyId::faultParameters, "08"), "ok");
  ChangeValue(106);
  EXPECT_EQ(TakeTransitions(), "1 to 0");
}

TEST_F(EventEnrollment, RefusedFaultParametersLeaveTheAlgorithm) {
  std::string manyStates, manyLifeSafetyStates;
  for (int count = 0; count < 65; ++count) {
    manyStates += "B9 01 ";
    manyLifeSafetyStates += "91 03 ";
  }
  const std::pair<std::string, const char*> cases[] = {
      {"3E 0E " + manyLifeSafetyStates + "0F 1E 0C 05 40 00 01 19 A0 1F 3F", "error 2/37"},
      {"4E 0E " + manyStates + "0F 4F", "error 2/37"},
      {"4E 0E 19 01 79 01 0F 4F", "error 2/37"},                 // two kinds of state
      {"4E 0E F9 29 01 0F 4F", "error 2/45"},                    // an INTEGER state
      {"6E 0E 44 00 00 00 00 0F 1E 21 05 1F 6F", "error 2/37"},  // two kinds of number
  };
  ASSERT_EQ(Write(PropertyId::faultParameters, kZeroToHundred), "ok");
  for (const auto& [parameters, answer] : cases) {
    EXPECT_EQ(Write(PropertyId::faultParameters, parameters), answer) << parameters;
  }
  EXPECT_EQ(Read(PropertyId::faultParameters), kZeroToHundred);
}

TEST_F(EventEnrollment, EventParametersNeverChangeTheEventType) {
  constexpr std::string_view kOutOfRange = "5E 09 00 1C 00 00 00 00 2C 42 48 00 00 3C 00 00 00 00 5F";
  EXPECT_EQ(Read(PropertyId::eventType), "91 14");
  // Without an algorithm the enrollment has no parameters to give, and the device's generic path answers: here with
  // a value stored for the property.
  auto stored = std::make_unique<BACnetEventParameter>(Decoded<BACnetEventParameter>(kOutOfRange));
  ASSERT_TRUE(device.AddValueToStoreInDB(kEnrollment, PropertyId::eventParameters,
                                         BACnetStackObjectHelpers::MakeStoredValue(std::move(stored))));
  EXPECT_EQ(Read(PropertyId::eventParameters), kOutOfRange);
  EXPECT_EQ(Write(PropertyId::eventParameters, kOutOfRange), "error 2/45");

  auto& algorithm = AttachEventAlgorithm(enrollment);
  EXPECT_EQ(Read(PropertyId::eventParameters), "error 2/72");
  EXPECT_EQ(Write(PropertyId::eventParameters, "BE 09 00 19 00 29 05 BF"), "error 2/45");
  EXPECT_EQ(Write(PropertyId::eventParameters, kOutOfRange), "ok");
  EXPECT_EQ(Read(PropertyId::eventParameters), kOutOfRange);
  EXPECT_EQ(Read(PropertyId::eventType), "91 05");
  algorithm.writable = false;
  EXPECT_EQ(Write(PropertyId::eventParameters, kOutOfRange), "error 2/40");
  EXPECT_EQ(Write(PropertyId::faultType, "91 00"), "error 2/40");
}

TEST_F(EventEnrollment, AVendorsAlgorithmTakesOnlyItsOwnParametersAndDropsWhatItCannotReport) {
  struct Vendor7 : ScriptedAlgorithm<BACnetExtendedEventAlgorithm> {
    using BACnetExtendedEventAlgorithm::indication_;
    uint32_t GetVendorId() const override { return 7; }
    uint32_t GetExtendedEventType() const override { return 1; }
  };
  auto& algorithm = AttachEventAlgorithm<Vendor7>(enrollment);
  EXPECT_EQ(Write(PropertyId::eventParameters, "9E 09 07 19 02 2E 2F 9F"), "error 2/45");
  EXPECT_EQ(Write(PropertyId::eventParameters, "9E 09 07 19 01 2E 2F 9F"), "ok");
  algorithm.indication_ = 2;
  ChangeReliability(1);
  EXPECT_FALSE(algorithm.indication_);
}

TEST_F(EventEnrollment, IsInFaultWhileItsObjectIsFaultyOrUnreadable) {
  AttachEventAlgorithm(enrollment);
  ChangeReliability(1);
  EXPECT_EQ(Read(PropertyId::reliability), "91 0E");
  Change(kInput, PropertyId::presentValue, ErrorCode::readAccessDenied);
  EXPECT_EQ(Read(PropertyId::reliability), "91 07");
  ChangeValue(60);
  ChangeReliability(0);
  EXPECT_EQ(TakeTransitions(), "0 to 1, 1 to 1, 1 to 1, 1 to 0, 0 to 3");

  Change(kInput, PropertyId::presentValue, ErrorCode::readAccessDenied);
  EXPECT_EQ(Write(PropertyId::reliabilityEvaluationInhibit, "11"), "ok");
  host.Advance(1);
  EXPECT_EQ(TakeTransitions(), "3 to 1, 1 to 0");
  EXPECT_EQ(Read(PropertyId::reliability), "91 00");
}

TEST_F(EventEnrollment, ItsFailuresAreLoggedByTheAlarmCheckThatRunsIt) {
  AttachEventAlgorithm(enrollment);
  log.Take();
  Change(kInput, PropertyId::presentValue, ErrorCode::readAccessDenied);
  EXPECT_EQ(ReporterOf(log.Take(), "Failed to GetProperty for EE-monitored"),
            "QVRBACnetStack::BACnetBusinessLogic::CheckForAlarmsAndEvents");
}

TEST_F(EventEnrollment, ItsFaultAlgorithmMayWatchAnotherObject) {
  AddObject(kOther);
  ASSERT_EQ(Write(PropertyId::faultParameters, "5E 0E 0C 00 00 00 02 19 6F 0F 5F"), "ok");
  Change(kOther, PropertyId::reliability, FakeHost::Enumerated{1});
  EXPECT_EQ(Read(PropertyId::reliability), "91 0D");
  device.DeleteObject(kOther);
  ChangeValue(21);
  EXPECT_EQ(Read(PropertyId::reliability), "91 07");
  EXPECT_EQ(TakeTransitions(), "0 to 1, 1 to 1");
}

TEST_F(EventEnrollment, ATimeDelayCostsOneEvaluationInEachTick) {
  auto& algorithm = AttachEventAlgorithm(enrollment);
  algorithm.timeDelay = 10;
  AttachEventAlgorithm(AddReporting()).timeDelay = 5;
  ChangeValue(60);
  host.stack.Tick();
  EXPECT_EQ(algorithm.runs, 2);

  host.Advance(9);
  EXPECT_EQ(enrollment.GetEventState(), EventState::normal);
  host.Advance(1);
  EXPECT_EQ(TakeTransitions(), "0 to 3, 0 to 3");
  algorithm.runs = 0;
  host.Advance(3);
  EXPECT_EQ(algorithm.runs, 0);
}

TEST_F(EventEnrollment, FollowsItsSetpointOnThisDeviceOnly) {
  AddObject(kOther);
  auto& algorithm = AttachEventAlgorithm<ScriptedAlgorithm<BACnetFloatingLimitEventAlgorithm>>(enrollment);
  algorithm.SetDiffLimits(2, 3);
  algorithm.inputReference_ = Reference(ObjectType::analogInput, 2, PropertyId::presentValue);
  Change(kOther, PropertyId::presentValue, 30.0f);
  EXPECT_EQ(std::pair(algorithm.GetLowLimit(), algorithm.GetHighLimit()), std::pair(28.0f, 33.0f));

  algorithm.inputReference_.SetDeviceIdentifier(77);
  Change(kOther, PropertyId::presentValue, 40.0f);
  ChangeValue(21);
  EXPECT_EQ(algorithm.GetLowLimit(), 28.0f);
  EXPECT_EQ(algorithm.runs, 2);
}

TEST_F(EventEnrollment, ItsReferencesFollowTheDevicesInstance) {
  ASSERT_EQ(Write(PropertyId::faultParameters, "5E 0E 0C 00 00 00 02 19 6F 3C 02 05 EF 9E 0F 5F"), "ok");
  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 9));
  EXPECT_EQ(Read(PropertyId::objectPropertyReference), "0C 00 00 00 01 19 55 3C 02 00 00 09");
  EXPECT_EQ(Read(PropertyId::faultParameters), "5E 0E 0C 00 00 00 02 19 6F 3C 02 00 00 09 0F 5F");
}

using AlgorithmInputs = ReportingFixture;

TEST_F(AlgorithmInputs, AnAccessEventComesWithItsTimeUnlessTheEnrollmentNamesAnother) {
  struct Algorithm : ScriptedAlgorithm<BACnetAccessEventEventAlgorithm> {
    using BACnetAccessEventEventAlgorithm::accessEventTag_, BACnetAccessEventEventAlgorithm::accessEventTime_,
        BACnetAccessEventEventAlgorithm::credential_;
  };
  constexpr BACnetObjectIdentifier kPoint{ObjectType::accessPoint, 1};
  AddObject(kPoint);
  auto& own = AttachEventAlgorithm<Algorithm>(AddReporting(kPoint));
  auto& enrolled =
      AttachEventAlgorithm<Algorithm>(AddEnrollment({ObjectType::accessPoint, 1, PropertyId::accessEvent}));
  enrolled.inputReference_ = Reference(ObjectType::accessPoint, 2, PropertyId::accessEventTime);

  SetAccessEventContext({device, host.callbacks, kPoint}, 4, {1'000'000, 0}, {{}, ObjectType::accessCredential, 7});
  for (const Algorithm* algorithm : {&own, &enrolled}) {
    EXPECT_EQ(algorithm->accessEventTag_, 4u);
    EXPECT_EQ(algorithm->credential_, BACnetObjectIdentifier(ObjectType::accessCredential, 7));
    EXPECT_EQ(algorithm->accessEventTime_.IsValid(), algorithm == &own);
  }
}

using AlertEnrollment = ReportingFixture;

TEST_F(AlertEnrollment, KeepsItsPropertiesAndFollowsRenumbering) {
  constexpr BACnetObjectIdentifier kAlerts{ObjectType::alertEnrollment, 1};
  auto& alerts = *device.AddObjectWithState<BACnetStackAlertEnrollmentObject>(kAlerts.GetInstance());
  Allow(kAlerts, {PropertyId::notificationClass, PropertyId::eventDetectionEnable, PropertyId::presentValue});
  EXPECT_EQ(host.Read(kAlerts, PropertyId::eventEnable), "82 05 E0");
  EXPECT_EQ(host.Read(kAlerts, PropertyId::eventState), "91 00");
  EXPECT_EQ(host.Read(kAlerts, PropertyId::presentValue), "error 2/72");
  EXPECT_EQ(host.Write(kAlerts, PropertyId::presentValue, "C4 00 00 00 01"), "error 2/40");
  EXPECT_EQ(host.Write(kAlerts, PropertyId::eventDetectionEnable, "11"), "ok");
  EXPECT_EQ(host.Read(kAlerts, PropertyId::eventDetectionEnable), "11");
  EXPECT_EQ(host.Write(kAlerts, PropertyId::notificationClass, "21 05"), "ok");

  alerts.SetPresentValue(FakeHost::kDeviceObject);
  device.UpdateObjectIdentifier({ObjectType::notificationClass, kClass}, {ObjectType::notificationClass, 9});
  host.stack.UpdateDeviceInstance(FakeHost::kDevice, 8);
  EXPECT_EQ(host.Read(kAlerts, PropertyId::notificationClass), "21 09");
  EXPECT_EQ(host.Read(kAlerts, PropertyId::presentValue), "C4 02 00 00 08");
}

}  // namespace
}  // namespace QVRBACnetStack
