/*
 * Gives the engine tests a device and the host behind it, with helpers to arrange both. Add comes
 * first, since the other helpers take the identifier it returns. Store fills the device's own
 * store while ServeSlots sets what the host answers, so a test can play the two sources off
 * against each other. Add, MakeWritable and Store check their own calls, so a failed setup shows
 * at its cause.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "support/Coding.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using enum PropertyId;

// A device on BACnet/IP whose host serves nothing yet.
class EngineFixture : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kDevice = FakeHost::kDeviceObject;
  static constexpr std::optional<uint8_t> kNoPriority = std::nullopt;

  // Adds instance 1 of the type, with these optional properties.
  BACnetObjectIdentifier Add(ObjectType type, std::initializer_list<PropertyId> enabled = {}) {
    const BACnetObjectIdentifier object{type, 1};
    EXPECT_TRUE(device.AddObject(object));
    for (const PropertyId property : enabled) EXPECT_TRUE(device.SetPropertyEnabled(object, property, true));
    return object;
  }

  void MakeWritable(BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) {
    for (const PropertyId property : properties) {
      EXPECT_TRUE(device.SetPropertyEnabled(object, property, true));
      EXPECT_TRUE(device.SetPropertyWritable(object, property, true));
    }
  }

  // Of application-tagged values.
  void Store(BACnetObjectIdentifier object, PropertyId property, std::string_view hex) {
    auto value = std::make_unique<BACnetAbstractSyntaxType>();
    BACnetStackErrorContainer error;
    value->Decode(Hex(hex), error);
    ASSERT_TRUE(device.AddValueToStoreInDB(object, property, std::move(value)));
  }

  // The host keeps a priority array of REALs, with these slots filled.
  void ServeSlots(BACnetObjectIdentifier object, const std::map<uint32_t, float>& slots) {
    // Captures copies, as the callback outlives the arguments. A read without an index counts as
    // slot 0, null unless the map holds a 0. A later call replaces the callback, so slots it
    // leaves out turn null.
    host.callbacks.CallbackGetPropertyBool = [=](const PropertyAddress& address, bool& isNull, ErrorCode&) {
      isNull = !slots.contains(address.arrayIndex.value_or(0));
      return address.object == object && address.property == priorityArray;
    };
    for (const auto& [slot, value] : slots) host.Serve(object, priorityArray, value, slot);
  }

  LogCapture log;
  FakeHost host;
  // Initialised from host, so it must stay declared after it.
  BACnetDBDevice& device = host.AddIpDevice();
};

inline std::string Repeated(std::string_view hex, size_t count) {
  std::string text;
  // The space goes before each item but the first: "00" three times gives "00 00 00", and a count
  // of 0 gives "".
  for (size_t done = 0; done < count; ++done) text.append(done == 0 ? "" : " ").append(hex);
  return text;
}

}  // namespace QVRBACnetStack
