/*
 * Compares the property profile table with expected flags, datatypes and counts. FlagsOf turns one
 * lookup into words, and both the row-by-row test and CountProperties build on it. The rows check
 * chosen pairs of object type and property, while the counts catch entries that were added or lost
 * elsewhere. The remaining tests cover the list of required properties, which is merged into a set
 * the caller passes in.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/EnumNames.h"
#include "stack/profile/BACnetDBPropertyProfile.h"

namespace QVRBACnetStack {
namespace {

using ::testing::ElementsAre;
using Table = BACnetDBPropertyProfile;

// A profile in words, such as "required writable array"; "absent" when there is none.
std::string FlagsOf(ObjectType type, PropertyId property, Datatype* datatype = nullptr) {
  BACnetPropertyProfile profile;
  // Every field starts out set, so that a failed lookup which leaves old values behind shows up as
  // "absent, but not cleared" instead of passing as a plain "absent".
  profile.Set(true, true, Datatype::any, true, true, true);
  if (!Table::GetPropertyProfile(type, property, profile)) {
    return profile == BACnetPropertyProfile() ? "absent" : "absent, but not cleared";
  }
  // Written only on success; after a failed lookup the caller's datatype keeps its earlier value.
  if (datatype) *datatype = profile.datatype;
  std::string flags = profile.IsRequired() ? "required" : "optional";
  if (profile.IsWritable()) flags += " writable";
  if (profile.IsArray()) flags += " array";
  if (profile.IsList()) flags += " list";
  if (profile.IsSubscribable()) flags += " subscribable";
  return flags;
}

int CountProperties(ObjectType type) {
  // Walks the named property numbers only. A failed lookup that leaves the profile uncleared
  // counts as present, because its text is not exactly "absent", and so upsets the totals too.
  return std::ranges::count_if(NameMapOf(PropertyId{}), [&](const EnumName& property) {
    return FlagsOf(type, PropertyId{property.value}) != "absent";
  });
}

TEST(PropertyProfile, DescribesAPropertyByItsObjectType) {
  using enum ObjectType;
  // Several rows repeat a property under another object type, since the answer depends on the
  // pair: maintenanceRequired is enumerated for lifeSafetyPoint but boolean for lifeSafetyZone.
  // Rows marked absent leave the datatype at none.
  const struct {
    ObjectType type;
    PropertyId property;
    std::string_view flags;
    Datatype datatype = Datatype::none;
  } cases[] = {
      {analogInput, PropertyId::presentValue, "required", Datatype::real},
      {analogOutput, PropertyId::presentValue, "required writable", Datatype::real},
      {analogOutput, PropertyId::priorityArray, "required array", Datatype::priorityArray},
      {datePatternValue, PropertyId::relinquishDefault, "optional", Datatype::date},
      {binaryLightingOutput, PropertyId::relinquishDefault, "required", Datatype::binaryLightingPV},
      {lifeSafetyPoint, PropertyId::maintenanceRequired, "optional", Datatype::enumerated},
      {lifeSafetyZone, PropertyId::maintenanceRequired, "optional", Datatype::boolean},
      {accessUser, PropertyId::memberOf, "required writable list", Datatype::deviceObjectReference},
      {auditLog, PropertyId::memberOf, "optional", Datatype::deviceObjectReference},
      {eventEnrollment, PropertyId::eventTimeStamps, "required array", Datatype::timeStamp},
      {eventEnrollment, PropertyId::eventMessageTexts, "optional array", Datatype::characterString},
      {networkPort, PropertyId::issuerCertificateFiles, "optional array", Datatype::objectIdentifier},
      {networkPort, PropertyId::maxBvlcLengthAccepted, "optional writable", Datatype::unsignedInteger},
      {device, PropertyId::maxProxiedIAmsPerSecond, "optional writable", Datatype::unsignedInteger},
      {calendar, PropertyId::auditLevel, "optional", Datatype::enumerated},
      {analogInput, PropertyId::auditPriorityFilter, "absent"},
      {analogValue, PropertyId::auditPriorityFilter, "optional", Datatype::optionalPriorityFilter},
      {channel, PropertyId::auditPriorityFilter, "optional", Datatype::optionalPriorityFilter},
      {auditReporter, PropertyId::auditPriorityFilter, "required", Datatype::bitString},
      {file, PropertyId::presentValue, "absent"},
      {device, PropertyId{512}, "absent"},
      {device, PropertyId{4194303}, "absent"},
      {device, PropertyId{4194350}, "absent"},
      {ObjectType{38}, PropertyId::auditLevel, "absent"},
      {ObjectType{65}, PropertyId::objectName, "absent"},
      {ObjectType{128}, PropertyId::objectName, "absent"},
  };
  for (const auto& [type, property, flags, datatype] : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(type) << ", property " << int(property));
    // Must be reset for each row, as FlagsOf doesn't touch it for an absent property; none is then
    // what the row expects.
    Datatype found = Datatype::none;
    EXPECT_EQ(FlagsOf(type, property, &found), flags);
    EXPECT_EQ(found, datatype);
  }
}

// These totals include optional properties: device has 80 here, of which 21 are required according
// to the table in the next test.
TEST(PropertyProfile, HoldsNeitherMoreNorFewerProperties) {
  EXPECT_EQ(CountProperties(ObjectType::analogInput), 42);
  EXPECT_EQ(CountProperties(ObjectType::device), 80);
  EXPECT_EQ(CountProperties(ObjectType::file), 17);
  EXPECT_EQ(CountProperties(ObjectType::schedule), 31);
  EXPECT_EQ(CountProperties(ObjectType::trendLog), 43);
  EXPECT_EQ(CountProperties(ObjectType::networkPort), 104);
}

TEST(RequiredProperties, AreKnownForEveryStandardTypeAndNoOther) {
  // The position is the object type number and the value is how many properties that type
  // requires. Entry 8, device, is 21. The zeros at 38 and 65 mark numbers without a profile, so a
  // new type needs its count at exactly its own position.
  constexpr size_t kCountByType[] = {9,  12, 9,  9,  12, 8,  6,  8,  21, 16, 10, 6,  17, 9,  12, 7,  8,
                                     12, 12, 9,  13, 14, 15, 11, 15, 12, 10, 15, 16, 6,  15, 8,  14, 21,
                                     10, 11, 15, 10, 0,  6,  6,  6,  6,  6,  6,  7,  7,  6,  7,  6,  6,
                                     11, 12, 12, 22, 13, 10, 7,  11, 14, 16, 11, 12, 10, 12, 0};
  for (uint16_t type = 0; type < std::size(kCountByType); ++type) {
    // A fresh set for each type is essential, because the call adds to the set and sizes would
    // otherwise pile up.
    std::set<PropertyId> properties;
    // Success is expected exactly where the count is not zero; on failure the set has to stay
    // empty.
    EXPECT_EQ(Table::GetListOfRequiredProperties(ObjectType{type}, properties), kCountByType[type] != 0) << type;
    EXPECT_EQ(properties.size(), kCountByType[type]) << type;
  }
}

TEST(RequiredProperties, AreAddedToWhatTheSetHolds) {
  using enum PropertyId;
  // description is not required for a color and must survive, while objectName is required and
  // must not appear twice. The ten required properties plus description make the eleven expected
  // below, in the set's ascending order.
  std::set<PropertyId> properties{description, objectName};
  ASSERT_TRUE(Table::GetListOfRequiredProperties(ObjectType::color, properties));
  EXPECT_THAT(properties,
              ElementsAre(description, objectIdentifier, objectName, objectType, presentValue, trackingValue,
                          propertyList, defaultFadeTime, inProgress, defaultColor, colorCommand));
}

}  // namespace
}  // namespace QVRBACnetStack
