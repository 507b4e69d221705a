/*
 * Exercises the types that describe who may do what: servers, scopes, policies, tokens and the
 * events and status built from them. Long encodings are assembled from shared hex fragments, so
 * one test can add, drop or spoil a single field between a fixed head and tail. The tests
 * concentrate on optional fields, where an absent field, a malformed one and data belonging to the
 * enclosing value must be told apart by the next tag. Outer types embed inner ones, which shows
 * how a failure inside is reported from outside.
 */
#include <gmock/gmock.h>

#include "stack/types/authorization/BACnetAuthorizationPolicy.h"
#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"
#include "stack/types/authorization/BACnetAuthorizationServer.h"
#include "stack/types/authorization/BACnetAuthorizationStatus.h"
#include "stack/types/authorization/BACnetObjectSelector.h"
#include "stack/types/properties/BACnetPropertyAccessResult.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Monday, 1 January 2024, 12:00:00.00. The fragments bring their own outer spaces, so joined text
// may hold double or leading ones. Those below are built from the ones above, and since constants
// in one source file are initialized in order, they cannot be moved ahead of their parts.
const std::string kNoon = " A4 7C 01 01 01 B4 0C 00 00 00 ";
const std::string kPeer = " 0E 1C 0A 00 00 01 0F 1A 11 5B 21 07 11 10 11 ";
// Holds the time, the peer and the client, and stops where the decision with tag 3 follows.
const std::string kAuthenticationHead = " 0E" + kNoon + "0F 1E" + kPeer + "1F 2E 11 21 05 2F ";
// Stops after the source address, so a test can add the optional client (tag 2), the optional
// token (tag 3) or the decision (tag 4).
const std::string kAuthorizationHead = " 0E" + kNoon + "0F 1E 21 00 61 09 1F ";
// Ends after the audience. The token's optional time limits, tags 3 and 4, belong between this
// fragment and the grant, which starts at tag 5.
const std::string kTokenHead = " 09 01 1E" + kNoon + "1F 2E 31 FF 2F ";
const std::string kTokenGrant = " 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F ";
const std::string kToken = kTokenHead + kTokenGrant + "89 FF 9A AB CD ";

// The rvalue reference lets callers pass a temporary. The count shows where a value stopped
// reading, which matters when the octets after it belong to someone else; the error is dropped.
size_t OctetsTaken(BACnetObjectBase&& value, std::string_view hex) {
  BACnetStackErrorContainer error;
  return value.Decode(Hex(hex), error);
}

TEST(AuthorizationTypes, UntaggedFieldsRefuseContextTags) {
  ExpectRoundTrips<BACnetAuthorizationScopeDescription>({"72 00 41 72 00 42"});
  ExpectRoundTrips<BACnetAuthenticationClient>({"11 21 05", "10 21 05"});
  ExpectRoundTrips<BACnetAuthenticationPeer>({kPeer});
  ExpectRoundTrips<BACnetAuthorizationConstraint>({"91 01 91 02", "91 02 91 01"});
  ExpectRefusals<BACnetAuthenticationClient>({{"19 01 21 05", "reject 4", "authenticated is context-tagged"}});
  ExpectRefusals<BACnetAuthenticationPeer>({{"0E 08 0F 19 01 21 07 11 10 19 01", "reject 4", "hub is context-tagged"}});
  // The range message names both fields, so a bad one is reported along with the good one: 91 03
  // 91 00 gives origin 3 and authentication 0.
  ExpectRefusals<BACnetAuthorizationConstraint>({
      {"19 01 91 02", "reject 4", "origin is context-tagged"},
      {"91 03 91 00", "reject 6", "origin=[3] or authentication=[0]"},
      {"91 00 91 03", "reject 6", "origin=[0] or authentication=[3]"},
  });
}

TEST(AuthorizationServer, HasOptionalKeys) {
  // Either key may stand alone, because its tag, 1 or 2, tells which one it is.
  ExpectRoundTrips<BACnetAuthorizationServer>({"09 07", "09 07 19 AA", "09 07 29 AA", "09 07 19 AA 29 BB"});
  ExpectRefusals<BACnetAuthorizationServer>({{"09 07 2E 2F", "reject 4", "malformed optional signing-key2"}});
}

TEST(ObjectSelector, IsToldByTheApplicationTag) {
  for (const auto& [hex, arm] : {std::pair{"00", "None"}, {"C4 00 00 00 01", "Object"}, {"91 08", "ObjectType"}}) {
    const auto selector = Decoded<BACnetObjectSelector>(hex);
    // Encoding the clone, not the selector, shows that the chosen alternative is copied along with
    // its value.
    EXPECT_EQ(Encoded(*selector.Clone()), hex);
    EXPECT_TRUE(selector.IsEqual(*selector.Clone()));
    EXPECT_EQ(Rendered(selector), std::string("ObjectSelector(") + arm + ")");
  }
  // No input leaves a selector as it was, so only the cut object identifier and type can fail.
  LogCapture log;
  for (const std::string_view cut : {"C4", "C4 00 00 00", "91"}) {
    BACnetObjectSelector selector;
    EXPECT_THAT(DecodeFailure(selector, cut), testing::StartsWith("reject")) << cut;
    EXPECT_FALSE(selector.IsValid()) << cut;
  }
  // Two selectors without a value do not count as equal, so equality cannot be used to find unset
  // ones.
  EXPECT_FALSE(BACnetObjectSelector().IsEqual(BACnetObjectSelector()));
  ExpectRefusals<BACnetObjectSelector>({
      {"21 01", "reject 4", "tag=[2]"},
      {"08", "reject 4", "are application-tagged"},
      {"F9", "reject 0"},
      {"", "reject 0"},
  });
}

TEST(AuthorizationScope, WritesItsListOnlyWhenFilled) {
  ExpectRoundTrips<BACnetAuthorizationScope>({"82 00 80", "82 00 80 0E 72 00 41 0F"});
  // An empty list is accepted when read but not written back, so this input comes out two octets
  // shorter.
  EXPECT_EQ(Encoded(Decoded<BACnetAuthorizationScope>("82 00 80 0E 0F")), "82 00 80");
  EXPECT_EQ(Rendered(Decoded<BACnetAuthorizationScope>("82 00 80 0E 72 00 41 72 00 42 0F")),
            "AuthorizationScope(Standard, Extended, Extended)");
  // 21 is an application tag and cannot open the extended list, so the scope ends after three
  // octets and leaves the rest to its caller. A context tag 0 of the wrong form, or an unreadable
  // tag, is an error instead.
  EXPECT_EQ(OctetsTaken(BACnetAuthorizationScope(), "82 00 80 21 01"), 3u);
  ExpectRefusals<BACnetAuthorizationScope>({
      {"82 00 80 F9", "reject 4", "malformed trailing tag"},
      {"82 00 80 09 01", "reject 4", "decode extended"},
  });
}

TEST(AuthorizationPolicy, HasOptionalTimeLimits) {
  // The fields a policy must have, from tag 2 on; the time limits with tags 0 and 1 go in front.
  const std::string grant = "2E 21 05 2F 3E 91 01 91 02 3F 4E 82 00 80 4F";
  ExpectRoundTrips<BACnetAuthorizationPolicy>({grant, "0E" + kNoon + "0F " + grant, "1E" + kNoon + "1F " + grant});
  ExpectRefusals<BACnetAuthorizationPolicy>({
      {"0E 21 01 0F " + grant, "reject 4", "malformed optional not-before"},
      {"19 01 " + grant, "reject 4", "malformed optional not-after"},
      // A closing tag where a time limit may begin is that limit, malformed.
      {"0F " + grant, "reject 4", "malformed optional not-before"},
      {"1F " + grant, "reject 4", "malformed optional not-after"},
  });
}

TEST(AccessToken, CarriesAllItsFields) {
  // The second form adds both time limits, a key id of 0 and an empty signature, written as 98.
  // The highest key id is 255, since 8A 01 00, which is 256, is refused below.
  ExpectRoundTrips<BACnetAccessToken>(
      {kToken, kTokenHead + "3E" + kNoon + "3F 4E" + kNoon + "4F" + kTokenGrant + "89 00 98"});
  EXPECT_EQ(Rendered(Decoded<BACnetAccessToken>(kToken)),
            "AccessToken(Issuer, Issued, Audience, Client, Constraint, Scope, KeyId, Signature)");
  ExpectRefusals<BACnetAccessToken>({
      {kTokenHead + kTokenGrant + "8A 01 00 98", "reject 6", "key-id [256]"},
      {"09 01 1E" + kNoon + "1F 2E 21 01 2F", "reject 4", "audience"},
      {kTokenHead + "3E", "reject 4"},
  });
  // A closing tag where a time limit may begin is that limit, malformed, which the token refuses without a line.
  for (const std::string closing : {"3F", "4F"}) {
    // Names the closing tag in a failure message, as both passes run the same checks.
    SCOPED_TRACE(closing);
    LogCapture log;
    BACnetAccessToken token;
    EXPECT_EQ(DecodeFailure(token, kTokenHead + closing + kTokenGrant + "89 FF 9A AB CD"), "reject 4");
    EXPECT_EQ(log.Take(), "");
  }
}

// Authentication decisions run up to 2 and authorization decisions up to 13 (0D); the next number
// is refused in both.
TEST(AuthorizationTypes, EventsHoldAKnownDecision) {
  ExpectRoundTrips<BACnetAuthenticationEvent>({kAuthenticationHead + "39 02", kAuthenticationHead + "39 02 4A 00 41"});
  ExpectRefusals<BACnetAuthenticationEvent>({
      {kAuthenticationHead + "39 03", "reject 6", "decision=[3]"},
      {kAuthenticationHead + "39 02 4E 4F", "reject 4", "malformed optional decisionDetails"},
  });
  ExpectRoundTrips<BACnetAuthorizationEvent>(
      {kAuthorizationHead + "49 0D", kAuthorizationHead + "2E 11 21 05 2F 3E" + kToken + "3F 49 00 5A 00 41"});
  // The token with key id 256 gives reject 6 when decoded alone, but inside the event it turns
  // into reject 4 for a malformed optional token.
  ExpectRefusals<BACnetAuthorizationEvent>({
      {kAuthorizationHead + "49 0E", "reject 6", "decision=[14]"},
      {kAuthorizationHead + "3E" + kTokenHead + kTokenGrant + "8A 01 00 98 3F 49 00", "reject 4", "optional token"},
      {kAuthorizationHead + "2F 49 00", "reject 4", "malformed optional client"},
      {kAuthorizationHead + "3F 49 00", "reject 4", "malformed optional token"},
  });
}

TEST(AuthorizationStatus, HoldsOnlyTheListsThatHaveEvents) {
  const std::string authentication = kAuthenticationHead + "39 00 ";
  const std::string authorization = kAuthorizationHead + "49 00 ";
  // Tags 4 and 5 hold authentication events, tags 6 and 7 authorization events. A list may hold
  // several events, as the third encoding shows with two.
  ExpectRoundTrips<BACnetAuthorizationStatus>({
      "09 04",
      "09 03 1E 91 04 91 00 1F 2E 0C 02 00 00 01 19 4D 2F 3A 00 41",
      "09 02 4E" + authentication + authentication + "4F 7E" + authorization + "7F",
      "09 02 5E" + authentication + "5F 6E" + authorization + "6F",
  });
  // The empty list 4E 4F is read without error but leaves no trace in the value.
  EXPECT_EQ(Rendered(Decoded<BACnetAuthorizationStatus>("09 02 4E 4F 6E" + authorization + "6F")),
            "AuthorizationStatus(Posture, AuthorizationSuccess)");
  // The closing tag 1F belongs to an enclosing value, so the status ends after its posture,
  // whereas the primitive 19 00 is taken as a malformed error field.
  EXPECT_EQ(OctetsTaken(BACnetAuthorizationStatus(), "09 02 1F"), 2u);
  ExpectRefusals<BACnetAuthorizationStatus>({
      {"09 05", "reject 6", "posture=[5]"},
      {"09 02 19 00", "reject 4", "malformed optional error"},
      {"09 02 4E 4F F9", "reject 4", "scanning authentication lists"},
      {"09 02 5E 5F F9", "reject 4", "scanning authorization lists"},
      {"09 02 59 00", "reject 4", "authn list"},
      {"09 02 6E" + kAuthorizationHead + "49 0E 6F", "reject 6", "authz list"},
  });
}

// The array index and device are optional, but one of value (tag 4) and error (tag 5) must follow.
// An empty value, 4E 4F, is enough; ending after the property or going on with tag 6 is refused.
TEST(PropertyAccessResult, HoldsAValueOrAnError) {
  const std::string property = "0C 00 00 00 01 19 55 ";
  const std::string whole = property + "29 01 3C 02 00 00 07 5E 91 02 91 20 5F";
  ExpectRoundTrips<BACnetPropertyAccessResult>(
      {property + "4E 4F", property + "4E 91 02 91 20 4F", property + "5E 91 02 91 20 5F", whole});
  // The numbers in brackets match the context tags. Tag 4 is missing because this result holds an
  // error in place of a value.
  EXPECT_EQ(Rendered(Decoded<BACnetPropertyAccessResult>(whole)),
            "PropertyAccessResult(ObjectIdentifier[0], PropertyIdentifier[1], PropertyArrayIndex[2], "
            "DeviceIdentifier[3], PropertyAccessError[5])");
  ExpectRefusals<BACnetPropertyAccessResult>({
      {property, "reject 4", "access-result tag"},
      {property + "6E 6F", "reject 4"},
      {property + "2E 2F", "reject 4", "propertyArrayIndex is present but malformed"},
  });
}

}  // namespace
}  // namespace QVRBACnetStack
