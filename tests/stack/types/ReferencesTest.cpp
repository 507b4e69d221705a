/*
 * Checks how references to a property, to an object in a device and to a setpoint behave under
 * encoding, refused setters, device renumbering and parsing from text. Most cases compare octets
 * written as hex, where an object identifier packs a 10-bit type above a 22-bit instance: 02 00 00
 * 07 is device 7 (type 8), and 00 00 00 05 is analog input 5. A decoder reports a refusal through
 * an error whose outcome reads like "reject 4", while a setter returns false and leaves the value
 * as it was.
 */
#include <gtest/gtest.h>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/references/BACnetSetpointReference.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using PropertyReference = BACnetDeviceObjectPropertyReference;

TEST(References, RoundTripWithAndWithoutTheirOptionalFields) {
  ExpectRoundTrips<BACnetDeviceObjectReference>({"1C 00 00 00 05", "0C 02 00 00 07 1C 00 00 00 05"});
  ExpectRoundTrips<BACnetObjectPropertyReference>({"0C 00 00 00 05 19 55", "0C 00 00 00 05 19 55 29 00"});
  ExpectRoundTrips<PropertyReference>({"0C 00 00 00 05 19 55", "0C 00 00 00 05 19 55 29 00",
                                       "0C 00 00 00 05 19 55 3C 02 00 00 07",
                                       "0C 00 00 00 05 19 55 29 03 3C 02 00 00 07"});
  // The error tells absence from damage. Octets that stop before the required property give reject
  // 5, while an optional array index that arrives as an opening tag (2E) gives reject 4 and is not
  // skipped as absent.
  ExpectRefusals<PropertyReference>({
      {"", "reject 0", "Invalid parameters"},
      {"0C 00 00 00 05", "reject 5", "Failed to decode propertyIdentifier"},
      {"0C 00 00 00 05 19 55 2E 21 01 2F", "reject 4", "propertyArrayIndex is present but malformed"},
  });
  EXPECT_EQ(Rendered(PropertyReference(ObjectType::analogInput, 5, PropertyId::presentValue, {}, 7)),
            "DeviceObjectPropertyReference(<ObjectIdentifier>[0], <PropertyIdentifier>[1], DeviceIdentifier[3])");
}

TEST(References, ARefusedSetterChangesNothing) {
  LogCapture log;
  PropertyReference property(ObjectType::analogInput, 5, PropertyId::presentValue, 3, 7);
  // 4194304 is 2^22, one past the largest instance. The other arguments are acceptable, so a
  // setter that stored each field as it checked it would already have changed the object and the
  // property.
  EXPECT_FALSE(property.SetDeviceObjectPropertyReference(ObjectType::analogValue, 1, PropertyId::units, {}, 4194304));
  // The out-of-range device instance is the device-identifier step's refusal.
  EXPECT_EQ(ReporterOf(log.Take(), "is out of range"),
            "QVRBACnetStack::BACnetDeviceObjectPropertyReference::SetDeviceIdentifier");
  EXPECT_FALSE(property.SetDeviceObjectPropertyReference(ObjectType::analogValue, 4194304, PropertyId::units, {}, 8));
  EXPECT_EQ(Encoded(property), "0C 00 00 00 05 19 55 29 03 3C 02 00 00 07");

  BACnetDeviceObjectReference object(7, ObjectType::analogInput, 5);
  EXPECT_FALSE(object.SetDeviceObjectReference(4194304, ObjectType::analogValue, 1));
  EXPECT_EQ(ReporterOf(log.Take(), "is out of range"),
            "QVRBACnetStack::BACnetDeviceObjectReference::SetDeviceIdentifier");
  EXPECT_FALSE(object.SetDeviceObjectReference(8, ObjectType{1024}, 1));
  EXPECT_EQ(Encoded(object), "0C 02 00 00 07 1C 00 00 00 05");
  // An empty device is a legal argument that clears the field, so context tag 0 disappears from
  // the octets.
  EXPECT_TRUE(object.SetDeviceObjectReference({}, ObjectType::analogInput, 6));
  EXPECT_EQ(Encoded(object), "1C 00 00 00 06");
}

TEST(References, FollowOnlyTheDeviceThatWasRenumbered) {
  PropertyReference reference(ObjectType::analogInput, 5, PropertyId::presentValue, {}, 7);
  // 5 is the object's instance, not the device's, so it must not match.
  EXPECT_FALSE(reference.UpdateDeviceInstance(5, 6));
  EXPECT_TRUE(reference.UpdateDeviceInstance(7, 9));
  EXPECT_EQ(Encoded(reference), "0C 00 00 00 05 19 55 3C 02 00 00 09");
  EXPECT_TRUE(reference.MeetsValueConstraints());

  BACnetDeviceObjectReference local({}, ObjectType::analogInput, 5);
  EXPECT_FALSE(local.UpdateDeviceInstance(0, 9));
  EXPECT_TRUE(local.MeetsValueConstraints());

  auto inNoDevice = Decoded<BACnetDeviceObjectReference>("0C 00 00 00 07 1C 00 00 00 05");
  // The instance matches, but the identifier's type is 0 and not 8, so it names no device to
  // renumber. Decoding accepts it and leaves the complaint to the constraint check.
  EXPECT_FALSE(inNoDevice.UpdateDeviceInstance(7, 9));
  EXPECT_FALSE(inNoDevice.MeetsValueConstraints());
}

TEST(References, AreReadFromCompactText) {
  const auto read = [](std::string_view text) {
    const auto reference = PropertyReference::CreateFromCompactString(text);
    return reference ? Encoded(*reference) : "refused";
  };
  EXPECT_EQ(read("8,1,85"), "0C 02 00 00 01 19 55");
  EXPECT_EQ(read("0,5,85,3"), "0C 00 00 00 05 19 55 29 03");
  // Numbers must be refused, not wrapped: 4294967296 would become 0 in 32 bits, 65536 would become
  // type 0 in 16 bits, and instance 4194304 would spill into the type bits and read as type 1.
  for (const char* text : {"", "0,5", "0,,85", "0,5,85,", "0,5,85,3,", "0, 5,85", "0,5 ,85", "0,-0,85",
                           "0,5,4294967296", "1024,5,85", "65536,5,85", "0,4194304,85"}) {
    EXPECT_EQ(read(text), "refused") << text;
  }
}

TEST(SetpointReference, ThatNamesNothingTakesNoOctets) {
  ExpectRoundTrips<BACnetSetpointReference>({"0E 0C 00 00 00 05 19 55 0F"});
  ExpectRefusals<BACnetSetpointReference>({
      {"09 01", "reject 4", "setpointReference is present but malformed"},
      {"0E 0C 00 00 00 05", "reject 4", "setpointReference is present but malformed"},
      {"0F", "reject 4", "setpointReference is present but malformed"},
  });
  // With no octets, or with a closing tag that belongs to an enclosing structure, nothing is
  // consumed and the result is valid. Encoding it then fits even an empty buffer.
  for (const char* hex : {"", "3F"}) {
    BACnetSetpointReference reference;
    BACnetStackErrorContainer error;
    EXPECT_EQ(reference.Decode(Hex(hex), error), 0u);
    EXPECT_TRUE(reference.IsValid());
    EXPECT_EQ(reference.Encode({}, error), 0u);
    EXPECT_EQ(Outcome(error), "none");
  }
}

TEST(SetpointReference, ThatNamesNothingIsAPropertyValue) {
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  // The two octets are the opening and closing tag 3 with nothing between them, so an empty
  // reference still takes its place as a value.
  EXPECT_EQ(value.DecodeByDatatype(Hex("3E 3F"), error, 3, ObjectType::loop, PropertyId::setpointReference,
                                   Datatype::setpointReference),
            2u);
  std::vector<uint8_t> octets(2);
  EXPECT_EQ(value.EncodeWithContext(octets, error, 3), 2u);
  EXPECT_EQ(ToHex(octets), "3E 3F");
}

}  // namespace
}  // namespace QVRBACnetStack
