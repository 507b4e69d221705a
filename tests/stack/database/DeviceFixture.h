/*
 * Sets up one device outside any host or network, so that its own tables can be tested directly.
 * Store enables a property and puts a value behind it, Stored gives that value back as encoded hex
 * text, and IsWritable asks the property's profile. The callbacks are passed in by the tests,
 * which install just the ones they need.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "support/LogCapture.h"
#include "support/PropertyReads.h"

namespace QVRBACnetStack {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Device 7, standing alone, with Analog Input 1.
class DeviceFixture : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kDevice{ObjectType::device, 7};
  static constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};

  DeviceFixture() { device.AddObject(kInput); }

  // Enables the property, and stores its value.
  void Store(BACnetObjectIdentifier object, PropertyId property, const BACnetObjectBase& value) {
    // An ASSERT that fails here leaves Store but not the test that called it, which then runs on
    // without the value.
    ASSERT_TRUE(device.SetPropertyEnabled(object, property, true));
    ASSERT_TRUE(device.AddValueToStoreInDB(object, property, BACnetStackObjectHelpers::MakeStoredValue(value.Clone())));
  }

  std::string Stored(BACnetObjectIdentifier object, PropertyId property) const {
    const BACnetAbstractSyntaxType* value = device.GetStoredDBValue(object, property);
    return value ? Encoded(*value) : "none";
  }

  bool IsWritable(BACnetObjectIdentifier object, PropertyId property) const {
    BACnetPropertyProfile profile;
    return device.GetPropertyDescriptor(object, property, profile) && profile.IsWritable();
  }

  // Declared before the device, so it is built first and destroyed last.
  LogCapture log;
  BACnetStackCallbacks callbacks;
  BACnetDBDevice device{kDevice.GetInstance()};
};

}  // namespace QVRBACnetStack
