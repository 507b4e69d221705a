#include "stack/database/DeviceFixture.h"

namespace QVRBACnetStack {
namespace {

using testing::Contains;
using testing::Not;

class PropertySettingsTest : public DeviceFixture {
 protected:
  std::string PropertyList(BACnetObjectIdentifier object, std::optional<uint32_t> index = {}) const {
    return Answered(PropertyId::propertyList, index,
                    [&](const PropertyRead& read) { return device.BuildPropertyList(object, read); });
  }

  BACnetDBDevice::PropertySet Expand(BACnetObjectIdentifier object, PropertyId special) const {
    BACnetDBDevice::PropertySet properties;
    EXPECT_TRUE(device.GetPropertiesForSpecialIdentifier(object, special, properties));
    return properties;
  }

  bool DeviceHas(PropertyId property) const { return device.IsPropertyEnabled(kDevice, property); }
};

TEST_F(PropertySettingsTest, PropertyListFollowsTheOptionalProperties) {
  const std::string required = "91 24 91 51 91 55 91 6F 91 75";
  EXPECT_EQ(PropertyList(kInput), required);
  EXPECT_EQ(PropertyList(kInput, 0), "21 05");
  EXPECT_EQ(PropertyList(kInput, 2), "91 51");
  EXPECT_EQ(PropertyList(kInput, 6), "error 2/42");
  EXPECT_EQ(PropertyList({ObjectType::analogInput, 2}), "abort 0");

  EXPECT_TRUE(device.SetPropertyEnabled(kInput, PropertyId::description, true));
  EXPECT_FALSE(device.SetPropertyEnabled(kInput, PropertyId::fileSize, true));
  EXPECT_EQ(PropertyList(kInput), "91 1C " + required);
  EXPECT_THAT(Expand(kInput, PropertyId::optional), ElementsAre(PropertyId::description));
  EXPECT_EQ(Expand(kInput, PropertyId::required).size(), 9u);
  EXPECT_EQ(Expand(kInput, PropertyId::all).size(), 10u);

  EXPECT_TRUE(device.SetPropertyEnabled(kInput, PropertyId::description, false));
  EXPECT_TRUE(device.SetPropertyEnabled(kInput, PropertyId::presentValue, false));
  EXPECT_EQ(PropertyList(kInput), required);
}

TEST_F(PropertySettingsTest, ASettingForTheTypeHidesThatOfTheObject) {
  EXPECT_FALSE(device.SetPropertyWritable(kInput, PropertyId::description, true));
  EXPECT_THAT(log.Take(), HasSubstr("must be enabled before it can be made writable"));
  device.SetPropertyEnabled(kInput, PropertyId::description, true);
  EXPECT_TRUE(device.SetPropertyWritable(kInput, PropertyId::description, true));
  EXPECT_TRUE(IsWritable(kInput, PropertyId::description));

  ASSERT_TRUE(device.SetPropertyByObjectTypeEnabled(ObjectType::analogInput, PropertyId::description, true));
  EXPECT_FALSE(IsWritable(kInput, PropertyId::description));
  EXPECT_FALSE(device.SetPropertyEnabled(kInput, PropertyId::description, false));
  EXPECT_THAT(log.Take(), HasSubstr("stays enabled"));
  EXPECT_TRUE(device.IsPropertyEnabled(kInput, PropertyId::description));
}

TEST_F(PropertySettingsTest, ForATypeOnlyEnabledOrRequiredPropertiesBecomeWritable) {
  EXPECT_FALSE(device.SetPropertyByObjectTypeWritable(ObjectType::analogValue, PropertyId::presentValue, true));
  EXPECT_FALSE(device.SetPropertyByObjectTypeWritable(ObjectType::analogInput, PropertyId::description, true));
  EXPECT_FALSE(device.IsPropertyEnabled(kInput, PropertyId::description));
  EXPECT_TRUE(device.SetPropertyByObjectTypeWritable(ObjectType::analogInput, PropertyId::units, true));
  EXPECT_TRUE(IsWritable(kInput, PropertyId::units));
}

TEST_F(PropertySettingsTest, NothingIsSubscribableUntilItIsMadeSo) {
  EXPECT_FALSE(device.IsObjectSubscribable(kInput));
  EXPECT_FALSE(device.SetPropertySubscribable(kInput, PropertyId::description, true));
  EXPECT_TRUE(device.SetPropertySubscribable(kInput, PropertyId::presentValue, true));
  EXPECT_TRUE(device.IsObjectSubscribable(kInput));
  EXPECT_TRUE(device.IsPropertySubscribable(kInput, PropertyId::presentValue));
  EXPECT_FALSE(device.IsPropertySubscribable(kInput, PropertyId::units));
}

TEST_F(PropertySettingsTest, TheProxySwitchAloneDecidesTheProxyProperties) {
  device.SetPropertyEnabled(kDevice, PropertyId::deviceAddressProxyTable, true);
  EXPECT_FALSE(DeviceHas(PropertyId::deviceAddressProxyTable));
  EXPECT_THAT(Expand(kDevice, PropertyId::all), Not(Contains(PropertyId::deviceAddressProxyTable)));

  device.SetDeviceAddressProxyEnabled(true);
  EXPECT_TRUE(DeviceHas(PropertyId::maxProxiedIAmsPerSecond));
  EXPECT_THAT(PropertyList(kDevice), testing::EndsWith("93 40 00 23 93 40 00 2D"));
  EXPECT_FALSE(device.IsPropertyEnabled(kInput, PropertyId::deviceAddressProxyEnable));
}

TEST_F(PropertySettingsTest, AMissingObjectOrPropertyGetsItsExactError) {
  const auto check = [&](BACnetObjectIdentifier object, PropertyId property, bool indexed, bool list) {
    BACnetStackErrorContainer error;
    const bool exists = device.ObjectAndPropertyExists(object, property, indexed, list, error);
    EXPECT_NE(exists, error.IsSet());
    return Outcome(error);
  };
  EXPECT_EQ(check({ObjectType::analogInput, 9}, PropertyId::presentValue, false, false), "error 1/31");
  EXPECT_EQ(check(kInput, PropertyId::highLimit, false, false), "error 2/32");
  EXPECT_EQ(check(kInput, PropertyId::presentValue, true, false), "error 2/50");
  EXPECT_EQ(check(kDevice, PropertyId::objectList, true, true), "error 5/22");
  EXPECT_EQ(check(kDevice, PropertyId::deviceAddressBinding, false, true), "none");
}

TEST_F(PropertySettingsTest, ServiceChoicesFindTheirBits) {
  EXPECT_EQ(device.GetServicesSupported().to_ullong(), 1ull << 12 | 1ull << 33 | 1ull << 34);
  EXPECT_FALSE(device.SetServiceEnabled(ServicesSupported{50}, true));

  // With one bit set at a time: the choice that it stands for, unconfirmed ones counted from 100; -1 for none.
  const int choices[] = {0,   1,  2,   3,  4,  5,  6,   7,  8,  9,   10,  11,  12,  -1,  14,  15,  16,
                         17,  18, 19,  20, 21, 22, 23,  -1, -1, 100, 101, 102, 103, 104, 105, 106, 107,
                         108, 26, 109, 27, 28, 29, 110, 30, 31, 111, -1,  -1,  112, 113, 114, -1};
  for (const uint32_t bit : {12, 33, 34}) device.SetServiceEnabled(ServicesSupported{bit}, false);
  for (uint32_t bit = 0; bit < std::size(choices); ++bit) {
    device.SetServiceEnabled(ServicesSupported{bit}, true);
    for (uint8_t choice = 0; choice < 36; ++choice) {
      EXPECT_EQ(device.IsConfirmedServiceSupported(ConfirmedService{choice}), choices[bit] == choice) << bit;
      EXPECT_EQ(device.IsUnconfirmedServiceSupported(UnconfirmedService{choice}), choices[bit] == 100 + choice) << bit;
    }
    device.SetServiceEnabled(ServicesSupported{bit}, false);
  }
}

TEST_F(PropertySettingsTest, ServicesBringTheirDeviceProperties) {
  device.SetServiceEnabled(ServicesSupported::subscribeCovProperty, true);
  device.SetServiceEnabled(ServicesSupported::subscribeCov, false);
  EXPECT_TRUE(DeviceHas(PropertyId::activeCovSubscriptions));
  device.SetServiceEnabled(ServicesSupported::subscribeCovProperty, false);
  EXPECT_FALSE(DeviceHas(PropertyId::activeCovSubscriptions));

  device.SetServiceEnabled(ServicesSupported::utcTimeSynchronization, false);
  device.SetServiceEnabled(ServicesSupported::timeSynchronization, true);
  device.SetServiceEnabled(ServicesSupported::timeSynchronization, false);
  EXPECT_TRUE(DeviceHas(PropertyId::localTime));
  EXPECT_FALSE(DeviceHas(PropertyId::utcOffset));
}

TEST_F(PropertySettingsTest, SettingAStoredValueOnlyReplacesAndARefusedOneStaysTheCallers) {
  auto value = BACnetStackObjectHelpers::MakeStoredValue(TryMake<BACnetPrimitiveENUM>(62u));
  EXPECT_FALSE(device.SetStoredDBValue(kInput, PropertyId::units, std::move(value)));
  Store(kInput, PropertyId::description, BACnetPrimitiveUINT(1u));
  EXPECT_FALSE(device.SetStoredDBValue(kInput, PropertyId::units, std::move(value)));
  Store(kInput, PropertyId::units, BACnetPrimitiveENUM(95u));
  EXPECT_TRUE(device.SetStoredDBValue(kInput, PropertyId::units, std::move(value)));
  EXPECT_FALSE(device.AddValueToStoreInDB(kInput, PropertyId::units, TryMake<BACnetAbstractSyntaxType>()));
  EXPECT_EQ(Stored(kInput, PropertyId::units), "91 3E");
}

}  // namespace
}  // namespace QVRBACnetStack
