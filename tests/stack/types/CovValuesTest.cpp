/*
 * Checks the values with which a client subscribes to changes: the increment, a subscription and a
 * specification listing several properties. Expected octets are decoded, built again through
 * constructors and setters, and compared. Two rules recur: an optional increment is encoded only
 * when present, and a value built in code encodes only once its required parts are there.
 */
#include <gtest/gtest.h>

#include "stack/types/cov/BACnetCOVSubscription.h"
#include "stack/types/cov/BACnetClientCOV.h"
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(ClientCov, IsAnApplicationTaggedRealOrNull) {
  // 44 and 4C carry the same 0.5, but 4C is a context tag and is refused.
  ExpectRoundTrips<BACnetClientCOV>({"00", "44 3F 00 00 00"});
  ExpectRefusals<BACnetClientCOV>({
      {"4C 3F 00 00 00", "reject 4", "must be an application-tagged REAL or NULL"},
      {"21 01", "reject 4", "Failed to decode tag"},
  });
}

TEST(CovSubscription, CarriesAnIncrementOnlyWhenGivenOne) {
  // Device 7 with process 9, analog input 5 with property 85, confirmed notifications, and a
  // lifetime of 60 (hex 3C).
  const std::string plain = "0E 0E 0C 02 00 00 07 0F 19 09 0F 1E 0C 00 00 00 05 19 55 1F 29 01 39 3C";
  const std::string withIncrement = plain + " 4C 3F 00 00 00";
  ExpectRoundTrips<BACnetCOVSubscription>({plain, withIncrement});
  // Tag 4 is present but has one octet where a Real needs four. A malformed optional field fails
  // the decode; it is not treated as absent.
  ExpectRefusals<BACnetCOVSubscription>({{plain + " 49 00", "reject 4", "malformed optional covIncrement"}});

  const auto recipient = Decoded<BACnetRecipientProcess>("0E 0C 02 00 00 07 0F 19 09");
  const BACnetObjectPropertyReference property({ObjectType::analogInput, 5}, PropertyId::presentValue);
  BACnetCOVSubscription subscription(recipient, property, true, 60, 0.5f);
  EXPECT_EQ(Encoded(subscription), withIncrement);
  // Leaving out the increment removes the 0.5 given earlier.
  EXPECT_TRUE(subscription.SetCovSubscription(recipient, property, true, 60));
  EXPECT_EQ(Encoded(subscription), plain);
  // The recipient is taken before the reference is refused; the reference stays as it was.
  const auto other = Decoded<BACnetRecipientProcess>("0E 0C 02 00 00 08 0F 19 0A");
  // Nothing is rolled back: the subscription now pairs device 8 and process 10 with the old
  // property and reports itself invalid.
  EXPECT_FALSE(subscription.SetCovSubscription(other, {}, true, 60));
  EXPECT_FALSE(subscription.IsValid());
  EXPECT_TRUE(subscription.GetRecipient().IsEqual(other));
  EXPECT_TRUE(subscription.GetMonitoredPropertyReference().IsEqual(property));
  EXPECT_FALSE(BACnetCOVSubscription({}, property, true, 60).IsValid());
}

TEST(CovSubscriptionSpecification, IsValidOnceItListsAProperty) {
  // Property 85 has an increment of 0.5 and is timestamped; property 87 has index 2, no increment
  // and no timestamp.
  constexpr const char* kTwoProperties =
      "0C 00 80 00 03 1E 0E 09 55 0F 1C 3F 00 00 00 29 01 0E 09 57 19 02 0F 29 00 1F";
  ExpectRoundTrips<BACnetCovSubscriptionSpecification>({kTwoProperties, "0C 00 80 00 03 1E 1F"});
  BACnetCovSubscriptionSpecification watched(ObjectType::analogValue, 3);
  // A refused null leaves the list empty, and a specification built that way does not encode,
  // although the empty list 1E 1F was accepted from octets above.
  EXPECT_FALSE(watched.InsertCovReferenceAndTakeControl(nullptr));
  EXPECT_EQ(Encoded(watched), "abort 0");
  watched.InsertCovReferenceAndTakeControl(
      std::make_unique<BACnetCovReference>(PropertyId::presentValue, std::nullopt, 0.5f, true));
  watched.InsertCovReferenceAndTakeControl(
      std::make_unique<BACnetCovReference>(PropertyId::priorityArray, 2, std::nullopt, false));
  EXPECT_EQ(Encoded(watched), kTwoProperties);
}

}  // namespace
}  // namespace QVRBACnetStack
