/*
 * Checks two acknowledgements against octets written as hex text. The constants nest, a date and
 * time inside a log status and that inside numbered records, so a test can join them between
 * opening and closing tags. Valid octets must survive a round trip, and damaged ones must give the
 * listed reject code and message.
 */
#include <gtest/gtest.h>

#include "stack/services/security/BACnetAuditLogQueryACK.h"
#include "stack/services/security/BACnetAuthRequestACK.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

const std::string kNoon = " A4 7C 01 01 01 B4 0C 00 00 00 ";
const std::string kAuditLog = "0C 0F 40 00 01 ";
const std::string kLogStatus = " 1E 0E" + kNoon + "0F 1E 0A 05 80 1F 1F ";
const std::string kFirst = " 09 01" + kLogStatus;
const std::string kSecond = " 09 02" + kLogStatus;
const std::string kToken = " 09 01 1E" + kNoon + "1F 2E 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 01 99 AB ";

TEST(AuditLogQueryACK, HoldsItsRecordsInOrder) {
  const std::string two = kAuditLog + "1E" + kFirst + kSecond + "1F 29 01";
  // The third case puts record 2 before record 1: records keep their arrival order and are not
  // sorted by number.
  ExpectRoundTrips<BACnetAuditLogQueryACK>(
      {kAuditLog + "1E 1F 29 01", two, kAuditLog + "1E" + kSecond + kFirst + "1F 29 01"});
  EXPECT_EQ(Rendered(Decoded<BACnetAuditLogQueryACK>(two)),
            "AuditLogQueryACK(AuditLog[0], Record[1], Record[1], NoMoreItems[2])");
  // In the fourth case F9 says that the tag number follows in another octet, but the input ends
  // there.
  ExpectRefusals<BACnetAuditLogQueryACK>({
      {"0C 05 00 00 01 1E 1F 29 01", "reject 6", "object identifier [20]"},
      {kAuditLog, "reject 4", "records opening tag"},
      {kAuditLog + "1E" + kFirst, "reject 4", "records closing tag"},
      {kAuditLog + "1E F9", "reject 4", "Failed to peek"},
      {kAuditLog + "1E 09 01", "reject 5", "AuditLogQuery-ACK record"},
  });
}

TEST(AuthRequestACK, KnowsOnlyTheTokenBranch) {
  ExpectRoundTrips<BACnetAuthRequestACK>({"0E" + kToken + "0F"});
  BACnetAuthRequestACK ack;
  ExpectRefusals(ack, {
                          {"09 01", "reject 4", "opening tag for ACK CHOICE"},
                          {"0E 09 01", "reject 5", "Failed to decode access token"},
                          {"0E" + kToken + "1F", "reject 4", "closing tag for ACK CHOICE"},
                          {"1E" + kToken + "1F", "reject 4", "Unknown AuthRequest-ACK CHOICE branch"},
                      });
  // The last refusal opened with 1E, context tag 1, and that branch number outlives the failed
  // decode until Reset clears it.
  EXPECT_EQ(ack.GetBranch(), 1);
  ack.Reset();
  EXPECT_EQ(ack.GetBranch(), BACnetAuthRequestACK::kNoBranch);
}

}  // namespace
}  // namespace QVRBACnetStack
