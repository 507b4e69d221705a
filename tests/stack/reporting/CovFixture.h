#pragma once

#include "stack/database/DeviceTables.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// Analog Input 1 at 20.0, whose Present_Value may be subscribed to. Requests and notifications are written in hex.
class CovFixture : public ReportingFixture {
 protected:
  static constexpr const char* kSecondPeer = "C0 A8 01 15 BA C0";
  static constexpr const char* kNoon = "A4 7C 05 01 03 B4 0C 00 00 00";

  CovFixture() {
    AllowSubscribing(kInput, {PropertyId::presentValue});
    host.Run();
    host.TakeSent();
  }

  void AllowSubscribing(BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) {
    if (!device.ObjectExists(object)) AddObject(object);
    for (const PropertyId property : properties) {
      device.SetPropertyEnabled(object, property, true);
      EXPECT_TRUE(device.SetPropertySubscribable(object, property, true));
    }
  }
  void Give(BACnetObjectIdentifier object, PropertyId property, FakeHost::Value value) {
    device.SetPropertyEnabled(object, property, true);
    host.Serve(object, property, std::move(value));
  }
  void Store(BACnetObjectIdentifier object, PropertyId property, const BACnetObjectBase& value) {
    EXPECT_TRUE(
        device.AddValueToStoreInDB(object, property, std::make_unique<BACnetAbstractSyntaxType>(value.Clone())));
  }

  // A Pulse Converter, the one type with a COV_Period: at 20.0, with an increment of 0.5 and a period of 10.
  static constexpr BACnetObjectIdentifier kMeter{ObjectType::pulseConverter, 1};
  void AddMeter() {
    AllowSubscribing(kMeter, {PropertyId::presentValue});
    Give(kMeter, PropertyId::presentValue, 20.0f);
    Give(kMeter, PropertyId::covIncrement, 0.5f);
    Give(kMeter, PropertyId::covPeriod, 10u);
    Store(kMeter, PropertyId::updateTime, Decoded<BACnetDateTime>(kNoon));
  }

  // Shed_Levels of a Load Control: {10, 20}.
  static constexpr BACnetObjectIdentifier kLoad{ObjectType::loadControl, 1};
  void AddArray() {
    AllowSubscribing(kLoad, {PropertyId::shedLevels});
    host.Serve(kLoad, PropertyId::shedLevels, 2u, 0);
    host.Serve(kLoad, PropertyId::shedLevels, 10u, 1);
    host.Serve(kLoad, PropertyId::shedLevels, 20u, 2);
  }
  void ChangeElement(uint32_t index, uint32_t value) {
    host.Serve(kLoad, PropertyId::shedLevels, value, index);
    host.stack.UpdateValue(FakeHost::kDevice, kLoad, PropertyId::shedLevels);
  }

  // What a change makes the device send.
  std::string After(BACnetObjectIdentifier object, PropertyId property, FakeHost::Value value) {
    Change(object, property, std::move(value));
    return host.TakeApdus();
  }
  std::string AfterValue(float value) { return After(kInput, PropertyId::presentValue, value); }
  std::string AfterSeconds(uint64_t seconds) {
    host.Advance(seconds);
    return host.TakeApdus();
  }

  // By TimeSynchronization, which must not make the device send anything.
  void SetClockForward() {
    host.callbacks.CallbackSetSystemTime = [this](auto&&...) { return (host.now += 1000) != 0; };
    host.TakeSent();
    EXPECT_EQ(host.Ask(std::string("10 06 ") + kNoon), "");
  }

  // A confirmed request from any address. The stack's answers stay in `host.sent`.
  void AskFrom(std::string_view peer, const std::string& npdu, uint32_t port = FakeHost::kIpPort,
               std::string_view local = FakeHost::kOwnIpAddress) {
    host.ReceiveIp("81 0A 00 " + Octet(4 + Hex(npdu).size()) + " " + npdu, peer, local, port);
  }

  static std::string Octet(size_t value) { return ToHex(std::vector{static_cast<uint8_t>(value)}); }
  static std::string Id(BACnetObjectIdentifier object) {
    return Encoded(BACnetPrimitiveObjectIdentifier(object)).substr(3);
  }
  static std::string Real(float value) { return Encoded(BACnetPrimitiveREAL(value)); }
  // One entry of a list of values.
  static std::string Value(PropertyId property, const std::string& value, std::optional<uint32_t> index = {}) {
    const std::string reference = Encoded(BACnetPropertyReference(property, index));
    return reference + " 2E " + value + " 2F";
  }
};

}  // namespace QVRBACnetStack
