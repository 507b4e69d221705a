/*
 * Pins down how the access control types are read from octets, written back and changed through
 * their setters. A test hands hex strings to the shared round-trip and refusal helpers; a refusal
 * row holds the octets, the expected outcome and a fragment of the message. Other tests decode a
 * value, change it and encode it again, which shows whether a refused setter left the old field in
 * place. The validity flag links the two halves: decoding, constructors and setters move it, and
 * the tests read it to see whether a value is complete.
 */
#include <gmock/gmock.h>

#include "stack/types/access/BACnetAccessRule.h"
#include "stack/types/access/BACnetAssignedAccessRights.h"
#include "stack/types/access/BACnetAuthenticationFactorFormat.h"
#include "stack/types/access/BACnetAuthenticationPolicy.h"
#include "stack/types/access/BACnetCredentialAuthenticationFactor.h"
#include "stack/types/access/BACnetPortPermission.h"
#include "stack/types/authorization/BACnetAuthorizationServer.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// A specifier of 1 goes with an absent reference, or with one whose instance is 4194303, the
// unconfigured one: 04 7F FF FF is schedule 4194303. A specifier of 0 needs a real reference, such
// as schedule 5 in 04 40 00 05. Specifier 2 agrees with neither.
TEST(AccessRule, SpecifiersMustAgreeWithTheReferences) {
  ExpectRoundTrips<BACnetAccessRule>({
      "09 01 29 01 49 01",
      "09 00 1E 0C 04 40 00 05 19 55 1F 29 00 3E 1C 08 40 00 01 3F 49 00",
      "09 01 1E 0C 04 7F FF FF 19 55 1F 29 01 3E 0C 02 3F FF FF 1C 08 7F FF FF 3F 49 01",
  });
  // The rows with 02 00 00 07 and 08 7F FF FF show that one unconfigured half is not enough:
  // device 7 with access point 4194303 still counts as a real location. The "malformed" rows put a
  // primitive, closing or cut-off tag where the optional reference would open.
  ExpectRefusals<BACnetAccessRule>({
      {"09 00 29 01 49 01", "reject 0", "inconsistent"},
      {"09 01 29 00 49 01", "reject 0", "inconsistent"},
      {"09 02 29 01 49 01", "reject 0", "inconsistent"},
      {"09 01 1E 0C 04 40 00 05 19 55 1F 29 01 49 01", "reject 0", "inconsistent"},
      {"09 01 29 01 3E 0C 02 00 00 07 1C 08 7F FF FF 3F 49 01", "reject 0", "inconsistent"},
      {"09 01 19 00 29 01 49 01", "reject 4", "malformed optional time-range"},
      {"09 01 1F 29 01 49 01", "reject 4", "malformed optional time-range"},
      {"09 01 29 01 3F 49 01", "reject 4", "malformed optional location"},
      {"09 01 29 01 3E", "reject 4", "malformed optional location"},
  });
}

TEST(AccessRule, IsCheckedAgainWhenAReferenceIsReplaced) {
  auto rule = Decoded<BACnetAccessRule>("09 01 29 00 3E 0C 02 00 00 07 1C 08 40 00 01 3F 49 01");
  EXPECT_EQ(Rendered(rule), "AccessRule(TimeRangeSpecifier, LocationSpecifier, Location, Enable)");
  EXPECT_TRUE(rule.SetLocation({8, ObjectType::accessPoint, 1}));
  EXPECT_EQ(Encoded(rule), "09 01 29 00 3E 0C 02 00 00 08 1C 08 40 00 01 3F 49 01");
  // True says that the reference itself was taken, not that the rule is consistent. The time range
  // specifier is still 1, so a real schedule contradicts it until the empty reference below
  // removes it.
  EXPECT_TRUE(rule.SetTimeRange({ObjectType::schedule, 5, PropertyId::presentValue}));
  EXPECT_FALSE(rule.IsValid());
  rule.SetTimeRange({});
  EXPECT_TRUE(rule.IsValid());
}

TEST(AssignedAccessRights, TakesOnlyAValidReference) {
  ExpectRoundTrips<BACnetAssignedAccessRights>({"0E 1C 08 80 00 01 0F 19 01"});
  LogCapture log;
  auto rights = Decoded<BACnetAssignedAccessRights>("0E 1C 08 80 00 01 0F 19 01");
  EXPECT_TRUE(rights.SetAssignedAccessRights({std::nullopt, ObjectType::accessRights, 2}));
  // The empty reference is refused and instance 2 stays, as the encoding 08 80 00 02 shows.
  EXPECT_FALSE(rights.SetAssignedAccessRights({}));
  EXPECT_EQ(Encoded(rights), "0E 1C 08 80 00 02 0F 19 01");

  // A reference alone does not complete the value, because the enable field was never set.
  BACnetAssignedAccessRights withoutEnable;
  EXPECT_TRUE(withoutEnable.SetAssignedAccessRights(rights.GetAssignedAccessRights()));
  EXPECT_FALSE(withoutEnable.IsValid());
}

TEST(PortPermission, NamesAPortUpTo255) {
  ExpectRoundTrips<BACnetPortPermission>({"09 FF 19 01", "09 FF 19 00"});
  // 0A 01 00 is a two-octet unsigned of 256, the first port number that no longer fits one octet.
  ExpectRefusals<BACnetPortPermission>({{"0A 01 00 19 01", "reject 0", "portId=[256]"}});
  EXPECT_EQ(Encoded(BACnetPortPermission(0, false)), "09 00 19 00");
}

// Format 24 (18 hex) is the highest one taken here and 25 is refused. A value of no octets,
// written as 28, is allowed. Inside the credential the factor must be enclosed in tags 1E and 1F.
TEST(AuthenticationFactor, HasAKnownFormatOnTheWire) {
  ExpectRoundTrips<BACnetAuthenticationFactor>({"09 18 19 00 2C 01 02 03 04", "09 00 19 00 28"});
  ExpectRefusals<BACnetAuthenticationFactor>({{"09 19 19 00 28", "reject 6", "formatType=[25]"}});
  ExpectRoundTrips<BACnetCredentialAuthenticationFactor>({"09 02 1E 09 08 19 00 29 AA 1F"});
  ExpectRefusals<BACnetCredentialAuthenticationFactor>({{"09 02 09 08 19 00 28", "reject 4", "authentication-factor"}});
}

TEST(AuthenticationFactor, IsBuiltFromAnyFormatAndAValueThatFits) {
  LogCapture log;
  // The constructor takes format 25 although decoding refuses it, so a value built in code can
  // encode to octets that its own decoder rejects.
  EXPECT_EQ(Encoded(BACnetAuthenticationFactor(AuthenticationFactorType{25}, 0, {})), "09 19 19 00 28");
  const auto withLength = [](size_t length) {
    return BACnetAuthenticationFactor(AuthenticationFactorType::custom, 0, std::vector<uint8_t>(length));
  };
  EXPECT_TRUE(withLength(65535).IsValid());
  EXPECT_FALSE(withLength(65536).IsValid());
  EXPECT_THAT(log.Take(), HasSubstr("longer than 65535"));
}

// Given no octets, these refuse before they reset: the value is invalid, and its fields are as they were.
template <class Value>
void ExpectFieldsKeptWithoutInput(std::string_view hex) {
  auto value = Decoded<Value>(hex);
  BACnetStackErrorContainer error;
  EXPECT_EQ(value.Decode({}, error), 0u);
  EXPECT_TRUE(error.IsReject(RejectReason::other)) << hex;
  EXPECT_FALSE(value.IsValid());
  // The flag is raised by hand because the fields can be compared only through the encoding of a
  // valid value.
  value.SetValid(true);
  EXPECT_EQ(Encoded(value), hex);
}

TEST(AuthenticationValues, KeepTheirFieldsWithoutInput) {
  ExpectFieldsKeptWithoutInput<BACnetAuthorizationServer>("09 07 19 AA 29 BB");
  ExpectFieldsKeptWithoutInput<BACnetAuthenticationFactorFormat>("09 02 1A FF FF 29 01");
  ExpectFieldsKeptWithoutInput<BACnetAuthenticationFactor>("09 18 19 00 2C 01 02 03 04");
  ExpectFieldsKeptWithoutInput<BACnetAuthenticationPolicy>("0E 0E 1C 09 40 00 01 0F 19 01 0F 19 01 29 1E");
  ExpectFieldsKeptWithoutInput<BACnetAuthenticationPolicyElement>("0E 1C 09 40 00 01 0F 19 01");
}

// FF FF is 65535, the largest vendor field; 1B 01 00 00 and 2B 01 00 00 carry 65536 in three
// octets. The vendor id may be missing while the vendor format is present.
TEST(AuthenticationFactorFormat, HasVendorFieldsOf16Bits) {
  ExpectRoundTrips<BACnetAuthenticationFactorFormat>({"09 03", "09 02 1A FF FF 29 01", "09 02 29 01"});
  ExpectRefusals<BACnetAuthenticationFactorFormat>({
      {"09 19", "reject 6", "format-type=[25]"},
      {"09 02 1B 01 00 00", "reject 6", "above 65535"},
      {"09 02 2B 01 00 00", "reject 6", "above 65535"},
      {"09 02 1E 1F", "reject 4", "malformed optional vendorId"},
  });
  BACnetAuthenticationFactorFormat format;
  EXPECT_FALSE(format.SetVendorId(65536));
  EXPECT_TRUE(format.SetVendorFormat(65535));
  EXPECT_FALSE(format.IsValid());
  // Setting the format type makes the value valid and keeps the vendor format set before it. The
  // refused vendor id left nothing behind, since no field with tag 1 is encoded.
  format.SetFormatType(AuthenticationFactorType::custom);
  EXPECT_EQ(Encoded(format), "09 02 2A FF FF");
  // Only the format type makes a format valid: a vendor field leaves the flag as it is.
  format.SetValid(false);
  EXPECT_TRUE(format.SetVendorId(5));
  EXPECT_TRUE(format.SetVendorFormat(6));
  EXPECT_FALSE(format.IsValid());
}

TEST(AuthenticationPolicy, ListsItsReaders) {
  constexpr auto kEmpty = "0E 0F 19 00 29 1E";
  constexpr auto kTwoReaders = "0E 0E 1C 09 40 00 01 0F 19 01 0E 1C 09 40 00 02 0F 19 02 0F 19 01 29 05";
  ExpectRoundTrips<BACnetAuthenticationPolicy>({kEmpty, kTwoReaders});
  ExpectRoundTrips<BACnetAuthenticationPolicyElement>({"0E 1C 09 40 00 01 0F 19 01", "0E 1C 09 40 00 02 0F 19 02"});
  // The inner element closes right after its device reference, so the closing tag 0F stands where
  // the index 19 is due.
  ExpectRefusals<BACnetAuthenticationPolicy>({{"0E 0E 1C 09 40 00 01 0F 0F 19 01 29 05", "reject 4", "index"}});

  const auto source = Decoded<BACnetAuthenticationPolicy>(kTwoReaders);
  BACnetAuthenticationPolicy policy;
  // Assigns to a policy that already exists, so this covers copy assignment with a filled list,
  // not the copy constructor.
  policy = source;
  EXPECT_EQ(Encoded(policy), kTwoReaders);
  EXPECT_EQ(Rendered(policy), "AuthenticationPolicy(Policy[0], OrderEnforced, Timeout)");
}

}  // namespace
}  // namespace QVRBACnetStack
