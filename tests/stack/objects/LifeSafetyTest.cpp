#include "ObjectTypeFixture.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyZone.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using Operation = LifeSafetyOperation;
using Value = LifeSafetyState;

constexpr BACnetObjectIdentifier Point(uint32_t instance) { return {ObjectType::lifeSafetyPoint, instance}; }
constexpr BACnetObjectIdentifier Zone(uint32_t instance) { return {ObjectType::lifeSafetyZone, instance}; }

// Points 1 and 2 latch in ALARM and FAULT.
class LifeSafetyTest : public ObjectTypeFixture<BACnetStackLifeSafetyObject> {
 protected:
  LifeSafetyTest() {
    device.AddObjectWithState<BACnetStackLifeSafetyObject>(2);
    for (auto [object, point] : device.GetStates<BACnetStackLifeSafetyObject>()) {
      point.SetValueLists({.alarmValues = {Value::alarm}, .faultValues = {Value::fault}});
      point.SetAcceptedModes({LifeSafetyMode::off, LifeSafetyMode::on});
      Allow(object, {trackingValue});
    }
  }

  BACnetStackLifeSafetyZone& AddZone(uint32_t instance, std::initializer_list<BACnetObjectIdentifier> members) {
    std::vector<BACnetDeviceObjectReference> references;
    for (const auto member : members)
      references.emplace_back(std::nullopt, member.GetObjectType(), member.GetInstance());
    auto& zone = *device.AddObjectWithState<BACnetStackLifeSafetyZone>(instance);
    zone.SetZoneMembers(references);
    Allow(Zone(instance), {outOfService});
    host.Serve(Zone(instance), outOfService, false);
    return zone;
  }

  void Detect(BACnetObjectIdentifier object, Value value) {
    EXPECT_EQ(host.Write(object, trackingValue, Encoded(BACnetPrimitiveENUM(value))), "ok");
  }

  void Operate(Operation operation, std::optional<BACnetObjectIdentifier> object = kObject) {
    std::string request = "09 01 1A 00 41 29 0" + std::to_string(unsigned(operation));
    if (object) request += " 3C" + Encoded(BACnetPrimitiveObjectIdentifier(*object)).substr(2);
    EXPECT_EQ(host.Request(ConfirmedService::lifeSafetyOperation, request), "ok");
  }

  // Present_Value and Tracking_Value.
  std::string Values(BACnetObjectIdentifier object = kObject) {
    return host.Read(object, presentValue) + ", " + host.Read(object, trackingValue);
  }
};

TEST_F(LifeSafetyTest, AnAlarmOrFaultLatchesUntilItsOwnReset) {
  Detect(kObject, Value::preAlarm);
  Detect(kObject, Value::alarm);
  Detect(kObject, Value::fault);
  Operate(Operation::resetFault);
  EXPECT_EQ(Values(), "91 02, 91 03");
  Operate(Operation::resetAlarm);
  Detect(kObject, Value::quiet);
  Operate(Operation::resetAlarm);
  EXPECT_EQ(Values(), "91 03, 91 00");
  Operate(Operation::resetFault);
  EXPECT_EQ(Values(), "91 00, 91 00");
  ExpectRefused({{trackingValue, "91 23", "error 2/37"}, {mode, "91 02", "error 2/37"}});
}

TEST_F(LifeSafetyTest, SilenceLastsUntilANewAlarm) {
  const std::pair<Operation, const char*> steps[] = {
      {Operation::silenceAudible, "91 01"},   {Operation::silenceVisual, "91 03"},
      {Operation::unsilenceAudible, "91 02"}, {Operation::unsilenceVisual, "91 00"},
      {Operation::silence, "91 03"},          {Operation::unsilence, "91 00"}};
  for (const auto& [operation, expected] : steps) {
    Operate(operation);
    EXPECT_EQ(Read(silenced), expected) << unsigned(operation);
  }

  Operate(Operation::silence);
  Detect(kObject, Value::preAlarm);
  EXPECT_EQ(Read(silenced), "91 03");
  Detect(kObject, Value::alarm);
  EXPECT_EQ(Read(silenced), "91 00");

  // Without lists nothing latches, and whatever is not quiet is news.
  state.SetValueLists({});
  Operate(Operation::silence);
  Detect(kObject, Value::quiet);
  EXPECT_EQ(Read(silenced), "91 03");
  Detect(kObject, Value::preAlarm);
  EXPECT_EQ(Read(silenced), "91 00");
}

TEST_F(LifeSafetyTest, OnlyTheWriterOfModeMayNameItsSource) {
  const std::string stranger = "1E 1C 00 80 00 09 1F";
  device.SetPropertyEnabled(kObject, valueSource, true);
  ExpectRefused({{valueSource, stranger, "error 2/40"}});
  Set(mode, "91 01");
  const std::string peer = Read(valueSource);
  EXPECT_NE(peer, "08");
  Set(valueSource, stranger);
  EXPECT_EQ(Read(valueSource), stranger);

  // Knowing the source of Mode does not make another peer its writer.
  host.ReceiveIp("81 0A 00 15 01 04 00 05 01 0F 0C 05 40 00 01 19 A0 3E 91 00 3F", "C0 A8 01 15 BA C0");
  host.Run();
  host.TakeSent();
  ASSERT_NE(Read(valueSource), stranger);
  ExpectRefused({{valueSource, Read(valueSource), "error 2/40"}});
}

TEST_F(LifeSafetyTest, NestedZonesFollowTheirGravestMember) {
  AddZone(1, {Zone(2)});
  AddZone(2, {Zone(3)});
  AddZone(3, {Point(7), Point(1), Point(2)});
  AddZone(4, {}).SetZoneMembers({{500, ObjectType::lifeSafetyPoint, 2}});

  Detect(Point(1), Value::preAlarm);
  EXPECT_EQ(Values(Zone(1)), "91 01, 91 01");
  Detect(Point(2), Value::alarm);
  Detect(Point(2), Value::quiet);
  EXPECT_EQ(Values(Zone(1)), "91 02, 91 01");
  Operate(Operation::reset, Zone(4));
  EXPECT_EQ(Values(Zone(4)), "91 00, 91 00");
  EXPECT_EQ(Values(Point(2)), "91 02, 91 00");

  Operate(Operation::reset, Zone(1));
  EXPECT_EQ(Values(Point(2)), "91 00, 91 00");
  EXPECT_EQ(Values(Zone(1)), "91 01, 91 01");
}

TEST_F(LifeSafetyTest, AZoneOutOfServiceKeepsItsOwnValues) {
  AddZone(1, {Point(1)}).SetValueLists({.lifeSafetyAlarmValues = {Value::holdup}});
  EXPECT_EQ(host.Write(Zone(1), outOfService, "11"), "ok");
  Detect(Zone(1), Value::holdup);
  Detect(Zone(1), Value::quiet);
  Detect(Point(1), Value::alarm);
  EXPECT_EQ(Values(Zone(1)), "91 0D, 91 00");
  Operate(Operation::resetAlarm, Zone(1));
  EXPECT_EQ(Values(Zone(1)), "91 00, 91 00");

  EXPECT_EQ(host.Write(Zone(1), outOfService, "10"), "ok");
  EXPECT_EQ(Values(Zone(1)), "91 02, 91 02");
}

TEST_F(LifeSafetyTest, AnOperationEndsOnZonesThatContainEachOtherAndWithoutAnObjectReachesAll) {
  AddZone(1, {Zone(2)});
  AddZone(2, {Zone(1), Point(1)});
  Operate(Operation::silenceAudible, Zone(1));
  Operate(Operation::silenceVisual, {});
  for (const auto object : {Zone(1), Zone(2), Point(1)}) EXPECT_EQ(host.Read(object, silenced), "91 03");
  EXPECT_EQ(host.Read(Point(2), silenced), "91 02");
}

TEST_F(LifeSafetyTest, ZoneMembersFollowTheirDevice) {
  AddZone(1, {}).SetZoneMembers({{FakeHost::kDevice, ObjectType::lifeSafetyPoint, 1}});
  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 500));
  EXPECT_EQ(host.Read(Zone(1), zoneMembers), "0C 02 00 01 F4 1C 05 40 00 01");
}

}  // namespace
}  // namespace QVRBACnetStack
