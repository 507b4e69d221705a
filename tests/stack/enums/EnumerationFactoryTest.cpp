/*
 * Checks which enumeration class the factory picks for a property of an object type, and what it
 * logs when it has none. The first two tests use chosen pairs, and the last goes through every
 * named pair and compares the factory with the property profiles.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using enum ObjectType;

TEST(EnumerationFactory, ChoosesTheClassByPropertyAndObjectType) {
  // The object type matters where one property has several enumerations: presentValue is BinaryPV
  // for a binary input and DoorValue for an access door. Some properties get their class even for
  // a type without a name, such as auditLevel on type 38.
  const struct {
    ObjectType type;
    PropertyId property;
    std::string_view typeName;
  } cases[] = {
      {binaryInput, PropertyId::presentValue, "BinaryPV"},
      {accessDoor, PropertyId::presentValue, "DoorValue"},
      {lift, PropertyId::faultSignals, "LiftFault"},
      {escalator, PropertyId::faultSignals, "EscalatorFault"},
      {colorTemperature, PropertyId::objectType, "ObjectType"},
      {octetstringValue, PropertyId::eventState, "EventState"},
      {ObjectType{128}, PropertyId::propertyList, "PropertyIdentifier"},
      {ObjectType{38}, PropertyId::auditLevel, "AuditLevel"},
  };
  for (const auto& [type, property, typeName] : cases) {
    const auto value = BACnetPrimitiveENUM::EnumerationFactory(type, property);
    ASSERT_NE(value, nullptr) << typeName;
    EXPECT_EQ(value->GetTypeName(), typeName);
    // The factory chooses only the class; the value stays invalid until it is set or decoded.
    EXPECT_FALSE(value->IsValid());
  }
}

TEST(EnumerationFactory, SaysWhyItHasNoClass) {
  // Two reasons are kept apart: a known object type for which the property is no enumeration, and
  // an object type the factory does not know.
  const struct {
    ObjectType type;
    PropertyId property;
    const char* line;
  } cases[] = {
      {multiStateInput, PropertyId::presentValue, "PropertyIdentifier=[85] is not an enumeration for objectType=[13]"},
      {octetstringValue, PropertyId::notifyType, "PropertyIdentifier=[72] is not an enumeration for objectType=[47]"},
      {ObjectType{38}, PropertyId::objectType, "Unknown objectType=[38] for enumerated values"},
      {ObjectType{65}, PropertyId::eventState, "Unknown objectType=[65] for enumerated values"},
  };
  for (const auto& [type, property, line] : cases) {
    LogCapture log;
    EXPECT_EQ(BACnetPrimitiveENUM::EnumerationFactory(type, property), nullptr);
    EXPECT_THAT(log.Take(), testing::HasSubstr(line));
  }
}

// The two tables are written separately. A property missing here would be decoded without its domain check.
TEST(EnumerationFactory, KnowsEveryEnumeratedPropertyOfTheProfiles) {
  for (const EnumName& type : NameMapOf(ObjectType{})) {
    for (const EnumName& property : NameMapOf(PropertyId{})) {
      const auto objectType = static_cast<ObjectType>(type.value);
      // Made anew for each pair, so that no datatype is left over from the pair before.
      BACnetPropertyProfile profile;
      BACnetDBPropertyProfile::GetPropertyProfile(objectType, PropertyId{property.value}, profile);
      // Only enumerated properties need a class; for the others null is a proper answer.
      if (profile.datatype != Datatype::enumerated) continue;
      EXPECT_NE(BACnetPrimitiveENUM::EnumerationFactory(objectType, PropertyId{property.value}), nullptr)
          << type.name << " " << property.name;
    }
  }
}

}  // namespace
}  // namespace QVRBACnetStack
