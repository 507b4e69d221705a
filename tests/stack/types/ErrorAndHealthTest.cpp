/*
 * Checks the error pair and the health value, which joins a timestamp and a result with an
 * optional property and explanation. The shared octets of a new health value serve as the base to
 * which optional fields are appended.
 */
#include <gtest/gtest.h>

#include "stack/types/BACnetHealth.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// An unspecified date and time in tag 0, then error class 1 and code 84 in tag 1.
const std::string kHealthy = "0E A4 FF FF FF FF B4 FF FF FF FF 0F 1E 91 01 91 54 1F";

TEST(ErrorValue, TakesAnyNumbersUnderApplicationTags) {
  // Numbers need not be known: class 9999 (hex 27 0F) round-trips. A context tag fails with
  // outcome none, a truncated pair with a reject.
  ExpectRoundTrips<BACnetError>({"91 02 91 20", "91 02 91 21", "92 27 0F 91 20"});
  ExpectRefusals<BACnetError>({
      {"09 02 91 20", "none", "Error class is not application tagged"},
      {"91 02 19 20", "none", "Error code is not application tagged"},
      {"91 02", "reject 0", "Failed to decode error code "},
  });
}

TEST(Health, IsHealthyWhenNewAndInvalidAfterAFailedDecode) {
  EXPECT_EQ(Encoded(BACnetHealth()), kHealthy);
  ExpectRoundTrips<BACnetHealth>({kHealthy, kHealthy + " 29 55", kHealthy + " 39 00", kHealthy + " 29 55 39 00"});
  // The length says two octets but only one follows.
  ExpectRefusals<BACnetHealth>({{kHealthy + " 2A 55", "reject 4", "Failed to decode BACnetHealth property"}});
}

TEST(Health, ANewResultDropsTheOldExplanation) {
  BACnetHealth health;
  EXPECT_TRUE(health.SetProperty(PropertyId::presentValue));
  // 256 characters are too many, and the refusal does not prevent a later, shorter text.
  EXPECT_FALSE(health.SetDetails(std::string(256, 'x')));
  EXPECT_TRUE(health.SetDetails("A"));
  EXPECT_EQ(Encoded(health), kHealthy + " 29 55 3A 00 41");
  // Setting the result also clears the property and the text, which described the former one.
  health.SetResult(ErrorClass::property, ErrorCode::invalidConfigurationData);
  EXPECT_EQ(Rendered(health), "Health(Timestamp[0], Result[1])");
}

}  // namespace
}  // namespace QVRBACnetStack
