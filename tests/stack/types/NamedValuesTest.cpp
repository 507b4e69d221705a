// Property references, values that name their property, and the small choices of the services.

#include <gmock/gmock.h>

#include "stack/encoding/EncodedElement.h"
#include "stack/types/BACnetMessageClass.h"
#include "stack/types/properties/BACnetDeviceObjectPropertyValue.h"
#include "stack/types/properties/BACnetNameValue.h"
#include "stack/types/properties/BACnetObjectPropertyValue.h"
#include "stack/types/properties/BACnetObjectSpecifier.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(PropertyReference, HasAnIndexOnlyWhenGivenOne) {
  // Index 0 is sent as 19 00 and is not the same as no index. The property number may use all 32
  // bits.
  ExpectRoundTrips<BACnetPropertyReference>({"09 55", "09 55 19 00", "0C FF FF FF FF 19 03"});
  ExpectRefusals<BACnetPropertyReference>({{"", "reject 0"}, {"09 55 1E 1F", "reject 4", "present but malformed"}});

  BACnetPropertyReference reference(PropertyId::priorityArray, 16);
  EXPECT_EQ(Encoded(reference), "09 57 19 10");
  // Setting a property without an index clears the index 16 set before, so it cannot leak into the
  // new reference.
  reference.SetPropertyReference(PropertyId::presentValue);
  EXPECT_EQ(Encoded(reference), "09 55");
}

TEST(ObjectPropertyValue, TakesAnyValueAndACommandPriority) {
  ExpectRoundTrips<BACnetObjectPropertyValue>({"0C 00 00 00 01 19 55 3E 11 3F", "0C 00 00 00 01 19 55 3E 11 3F 49 01",
                                               "0C 00 00 00 01 19 55 29 02 3E 0E 21 01 0F 3F 49 10"});
  // Priorities 0 and 17 lie just outside the accepted 1 to 16. In the last case 2D announces an
  // extended length, so 3E is read as 62 octets of content while only two remain.
  ExpectRefusals<BACnetObjectPropertyValue>({
      {"0C 00 00 00 01 19 55 3E 11 3F 49 00", "reject 6"},
      {"0C 00 00 00 01 19 55 3E 11 3F 49 11", "reject 6", "priority=[17]"},
      {"0C 00 00 00 01 19 55 2E 2F 3E 11 3F", "reject 4", "propertyArrayIndex is sent as an opening tag"},
      {"0C 00 00 00 01 19 55 3E 11 3F 4E 4F", "reject 4", "priority is sent as an opening tag"},
      {"0C 00 00 00 01 19 55 2D 3E 11 3F", "reject 4", "propertyArrayIndex is present but malformed"},
  });
  // The device comes first here, which moves the value from field 3 to field 4. Its identifier may
  // be of another object type, and the value may be empty.
  ExpectRoundTrips<BACnetDeviceObjectPropertyValue>(
      {"0C 02 00 00 07 1C 00 00 00 01 29 55 4E 21 05 4F", "0C 00 00 00 07 1C 00 00 00 01 29 55 39 01 4E 4F"});
}

TEST(NameValue, HoldsAtMostOnePrimitive) {
  // A name alone and a name followed by Null (00) are two different values and must stay so.
  ExpectRoundTrips<BACnetNameValue>({"0A 00 61", "0A 00 61 00", "0A 00 61 44 41 AC 00 00"});
  ExpectRefusals<BACnetNameValue>(
      {{"0A 00 61 D1 00", "reject 4", "primitive tag=[13]"}, {"0A 00 61 F1", "reject 4", "value tag"}});

  // Inside the brackets a value ends where the next name, with context tag 0, or the closing tag
  // begins. That is how a name without a value can stand before another name.
  ExpectRoundTrips<BACnetNameValueCollection>({"0E 0F", "0E 0A 00 61 0A 00 62 21 01 0A 00 63 0F"});
  ExpectRefusals<BACnetNameValueCollection>({{"0E 0A 00 61 A4 7C 05 01 03 B4 0C 00 00 00 0F", "reject 4"}});
  EXPECT_EQ(Encoded(BACnetNameValueCollection()), "0E 0F");
}

TEST(ObjectSpecifier, IsATypeOrAnIdentifier) {
  ExpectRoundTrips<BACnetObjectSpecifier>({"09 02", "1C 00 80 00 05"});
  ExpectRefusals<BACnetObjectSpecifier>({{"29 02", "reject 4", "choice=[2]"}, {"F9 FF 00", "reject 0"}});
  // 1024 (04 00) needs eleven bits, one more than an object type has, so the getter gives nothing.
  EXPECT_EQ(Decoded<BACnetObjectSpecifier>("0A 04 00").GetObjectType(), std::nullopt);

  auto specifier = Decoded<BACnetObjectSpecifier>("09 02");
  // Instances have 22 bits, so 4194304 is one too many. The refused call must leave the earlier
  // choice, type 2, as it was.
  EXPECT_FALSE(specifier.SetObjectIdentifier(ObjectType::device, 4194304));
  EXPECT_EQ(specifier.GetObjectType(), ObjectType::analogValue);
  EXPECT_EQ(specifier.GetObjectIdentifierInstance(), std::nullopt);
  EXPECT_TRUE(specifier.SetObjectIdentifier(ObjectType::device, 5));
  // Device is type 8, and 8 shifted left by 22 bits, plus instance 5, gives 02 00 00 05.
  EXPECT_EQ(Encoded(specifier), "1C 02 00 00 05");
}

TEST(MessageClass, IsANumberOrAName) {
  ExpectRoundTrips<BACnetMessageClass>({"09 07", "1A 00 61"});
  // F9 announces a tag number in a further octet that is not there. It is refused with no error
  // set, whereas empty input gives reject 0.
  ExpectRefusals<BACnetMessageClass>({{"21 07", "reject 4", "choice=[2]"}, {"", "reject 0"}, {"F9", "none"}});
  EXPECT_EQ(Rendered(Decoded<BACnetMessageClass>("1A 00 61")), "MessageClass(CharacterString)");
}

TEST(EncodedElement, EndsAtTheMatchingClosingTag) {
  // The expected number is the length of the first element alone, and 0 stands for input without a
  // complete one. 2E 11 44 00 00 00 00 2F takes 1 + 1 + 5 + 1 = 8 octets, leaving 21 01 unread.
  // The case with 65 claims a content of 4294967295 octets, where adding the header to a 32-bit
  // length would wrap around.
  const std::pair<const char*, size_t> cases[] = {
      {"11 21 01", 1},
      {"09 01 21 01", 2},
      {"2E 11 44 00 00 00 00 2F 21 01", 8},
      {"2E 2E 62 2F 2F 2F 2F", 7},  // the octet string holds what looks like closing tags
      {"2E 11 3F", 0},
      {"2E 0E 2F 0F", 0},
      {"2E 11", 0},
      {"2F", 0},
      {"44 00 00", 0},
      {"65 FF FF FF FF FF", 0},
      {"", 0},
  };
  for (const auto& [hex, length] : cases) EXPECT_EQ(GetEncodedElementLength(Hex(hex)), length) << hex;
}

}  // namespace
}  // namespace QVRBACnetStack
