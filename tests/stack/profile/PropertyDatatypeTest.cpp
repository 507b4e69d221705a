/*
 * Pins down how a datatype is chosen for a property, first from the object type, property and
 * array index alone, then also from the encoded octets of a value being written. The first two
 * tests call GetDatatype, where none means that no profile exists. The last one calls
 * GetPropertyValueDatatype, which can also return an empty optional when the value is refused or
 * its tag can't be read.
 */
#include "stack/profile/PropertyDatatype.h"

#include <gtest/gtest.h>

namespace QVRBACnetStack {
namespace {

using enum ObjectType;
// An empty index addresses the whole property, which differs from index 0, the length of an array.
constexpr std::optional<uint32_t> kWhole;

TEST(PropertyDatatype, FollowsTheProfileAndTheArrayIndex) {
  EXPECT_EQ(GetDatatype(device, PropertyId::objectList, kWhole), Datatype::objectIdentifier);
  EXPECT_EQ(GetDatatype(device, PropertyId::objectList, 0), Datatype::unsignedInteger);
  EXPECT_EQ(GetDatatype(device, PropertyId::objectList, 1), Datatype::objectIdentifier);
  // objectName is no array, so index 0 does not turn it into an unsigned length.
  EXPECT_EQ(GetDatatype(device, PropertyId::objectName, 0), Datatype::characterString);
  EXPECT_EQ(GetDatatype(analogOutput, PropertyId::priorityArray, kWhole), Datatype::priorityArray);
  EXPECT_EQ(GetDatatype(analogOutput, PropertyId::priorityArray, 0), Datatype::unsignedInteger);
  // One element has another datatype than the whole array: priorityValue against priorityArray.
  EXPECT_EQ(GetDatatype(analogOutput, PropertyId::priorityArray, 8), Datatype::priorityValue);
  EXPECT_EQ(GetDatatype(device, PropertyId::presentValue, kWhole), Datatype::none);
}

TEST(PropertyDatatype, IsProprietaryOnlyInsideTheVendorRanges) {
  EXPECT_EQ(GetDatatype(ObjectType{127}, PropertyId::objectName, kWhole), Datatype::none);
  // The object type alone decides here: objectName is a standard property, yet on type 128 it
  // counts as proprietary.
  EXPECT_EQ(GetDatatype(ObjectType{128}, PropertyId::objectName, kWhole), Datatype::proprietary);
  EXPECT_EQ(GetDatatype(ObjectType{1023}, PropertyId::objectName, kWhole), Datatype::proprietary);
  EXPECT_EQ(GetDatatype(networkPort, PropertyId{511}, kWhole), Datatype::objectIdentifier);
  EXPECT_EQ(GetDatatype(networkPort, PropertyId{512}, kWhole), Datatype::proprietary);
  EXPECT_EQ(GetDatatype(networkPort, PropertyId{4194303}, kWhole), Datatype::proprietary);
  // Proprietary numbers run from 512 to 4194303; from 4194304 on, the profile is consulted again.
  EXPECT_EQ(GetDatatype(networkPort, PropertyId{4194304}, kWhole), Datatype::unsignedInteger);
}

TEST(PropertyDatatype, OfAWrittenValueAlsoDependsOnItsFirstTag) {
  using Bytes = std::vector<uint8_t>;
  // The upper four bits of the first octet are the tag number, bit 0x08 marks a context tag and
  // the low three bits give the length. So 0x21 is an application unsigned of one octet, while
  // 0x00 and 0x09 share tag number 0 and differ in class.
  const Bytes null{0x00}, number{0x21, 0x05}, real{0x44, 0, 0, 0, 0}, date{0xA4, 124, 1, 1, 1}, contextZero{0x09, 0x01};
  constexpr PropertyId kVendorProperty{600};
  const struct {
    const char* what;
    Bytes value;
    ObjectType type;
    PropertyId property;
    std::optional<Datatype> expected;
    bool acceptProprietary = true;
  } cases[] = {
      {"a present value keeps its tag", number, analogValue, PropertyId::presentValue, Datatype::unsignedInteger},
      {"other properties do not", number, analogValue, PropertyId::highLimit, Datatype::real},
      {"nor a date and time", date, datetimeValue, PropertyId::presentValue, Datatype::dateTime},
      {"nor a colour", real, color, PropertyId::presentValue, Datatype::xyColor},
      {"context tag 0 is no NULL", contextZero, channel, PropertyId::presentValue, Datatype::channelValue},
      {"NULL relinquishes", null, datetimeValue, PropertyId::presentValue, Datatype::null},
      {"NULL anywhere", null, device, PropertyId::description, Datatype::null},
      {"no profile", number, device, PropertyId::highLimit, Datatype::none},
      {"proprietary primitive", real, device, kVendorProperty, Datatype::real, false},
      {"proprietary kept raw", contextZero, device, kVendorProperty, Datatype::unknownApdu},
      {"proprietary refused", contextZero, device, kVendorProperty, std::nullopt, false},
      {"no octets", {}, device, PropertyId::description, std::nullopt},
      {"cut-off tag", {0x75}, device, PropertyId::description, std::nullopt},
  };
  // Refusing proprietary values affects only those whose tag doesn't tell the type: the real
  // passes with false, the context-tagged value does not. The lone 0x75 announces a length octet
  // that never follows.
  for (const auto& [what, value, type, property, expected, acceptProprietary] : cases) {
    EXPECT_EQ(GetPropertyValueDatatype(value, type, property, kWhole, acceptProprietary), expected) << what;
  }
}

}  // namespace
}  // namespace QVRBACnetStack
