/*
 * Checks the discovery requests by round trips, by refusals with their log text, and by building
 * them from values. Much of it concerns device instance limits, which come as a pair or not at
 * all, and what a request still holds once a pair was refused. Other tests cover choices between
 * an identifier and a name, numeric ranges at their edges, and optional fields whose order
 * matters. Log checks also tie a range error to the setter that the caller used.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/services/discovery/BACnetIHaveRequest.h"
#include "stack/services/discovery/BACnetWhoAmIRequest.h"
#include "stack/services/discovery/BACnetWhoHasRequest.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/discovery/BACnetYouAreRequest.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(WhoIs, HasBothLimitsOrNeither) {
  // 3F FF FF is 4194303, the largest instance that fits 22 bits; 40 00 00 in the refusals is the
  // first that does not.
  ExpectRoundTrips<BACnetWhoIsRequest>({"", "09 05 19 05", "09 00 1B 3F FF FF"});
  ExpectRefusals<BACnetWhoIsRequest>({
      {"09 05", "none", "Only one limit"},
      {"19 05", "none", "Only one limit"},
      {"09 06 19 05", "none", "low limit exceeds high limit"},
      {"09 00 1B 40 00 00", "none", "22-bit"},
  });
  // The bracketed numbers are the context tags 0 and 1, not the limits 1 and 2.
  EXPECT_EQ(Rendered(BACnetWhoIsRequest(1, 2)),
            "WhoIsRequest(DeviceInstanceRangeLowLimit[0], DeviceInstanceRangeHighLimit[1])");
}

TEST(WhoIs, AsksTheDevicesWithinItsLimits) {
  // Without limits the request is meant for every device, so any instance matches.
  EXPECT_TRUE(Decoded<BACnetWhoIsRequest>("").AsksDevice(7));
  const BACnetWhoIsRequest request(5, 6);
  EXPECT_EQ(Encoded(request), "09 05 19 06");
  // Both limits belong to the range.
  for (const uint32_t instance : {5, 6}) EXPECT_TRUE(request.AsksDevice(instance));
  for (const uint32_t instance : {4, 7}) EXPECT_FALSE(request.AsksDevice(instance));
}

TEST(WhoIs, RefusedLimitsNeverGoOutAsAGlobalRequest) {
  // The request starts with a good pair, so the test also shows that the old pair does not survive
  // a refusal. Encoding must abort: an empty Who-Is body is valid and asks all devices, which is
  // far more than the caller wanted.
  for (const auto& [low, high] : {std::pair{6u, 5u}, {10u, 4194304u}, {4194304u, 4194304u}}) {
    BACnetWhoIsRequest request(1, 2);
    EXPECT_FALSE(request.SetDeviceInstanceRangeLimits(low, high));
    EXPECT_FALSE(request.HasLimits());
    EXPECT_EQ(Encoded(request), "abort 0");
  }

  // Each refusal takes away only the limit that it is about: a reversed range or a low limit out of range leaves the
  // high limit, a high limit out of range the low limit that was stored before it.
  BACnetWhoIsRequest reversed(1, 2), lowTooHigh(1, 2), highTooHigh(1, 2);
  EXPECT_FALSE(reversed.SetDeviceInstanceRangeLimits(6, 5));
  EXPECT_FALSE(lowTooHigh.SetDeviceInstanceRangeLimits(4194304, 4194304));
  EXPECT_FALSE(highTooHigh.SetDeviceInstanceRangeLimits(10, 4194304));
  // Two requests left with just a high limit are equal. One left with just a low limit equals
  // neither them nor a request without limits, although none of these has a usable range.
  EXPECT_TRUE(reversed.IsEqual(lowTooHigh));
  EXPECT_FALSE(reversed.IsEqual(highTooHigh));
  EXPECT_FALSE(highTooHigh.IsEqual(BACnetWhoIsRequest()));
  // One limit alone is no range, and takes no room.
  for (const BACnetWhoIsRequest* lone : {&reversed, &highTooHigh}) EXPECT_EQ(lone->GetMinimumMemoryCount(), 0u);
  // Two octets for each limit, as in 09 05 19 06.
  EXPECT_EQ(BACnetWhoIsRequest(5, 6).GetMinimumMemoryCount(), 4u);
}

TEST(IAm, Coding) {
  ExpectRoundTrips<BACnetIAmRequest>({"C4 02 00 00 03 22 05 C4 91 03 22 FF FF", "C4 02 00 00 03 21 32 91 00 21 01"});
  // An object identifier holds its type in the upper ten bits: 02 00 00 03 is type 8, device, with
  // instance 3, while 00 00 00 03 is type 0 and is refused.
  ExpectRefusals<BACnetIAmRequest>({
      {"", "reject 0"},
      {"C4 00 00 00 03 21 32 91 00 21 01", "reject 4", "got=[0]"},
      {"C4 02 00 00 03 21 32 91 04 21 01", "reject 4", "domain (0-3): 4"},
      {"C4 02 00 00 03 21 32 91 00 23 01 00 00", "reject 6", "range: 65536"},
  });
}

TEST(IAm, IsBuiltOnlyFromValuesInRange) {
  constexpr Segmentation kNone = Segmentation::noSegmentation;
  EXPECT_EQ(Encoded(BACnetIAmRequest(3, 1476, kNone, 65535)), "C4 02 00 00 03 22 05 C4 91 03 22 FF FF");
  // One value at a time is a single step past its range: instance 4194304, segmentation 4, vendor
  // 65536.
  EXPECT_FALSE(BACnetIAmRequest(4194304, 1476, kNone, 1).IsValid());
  EXPECT_FALSE(BACnetIAmRequest(3, 1476, Segmentation{4}, 1).IsValid());
  EXPECT_FALSE(BACnetIAmRequest(3, 1476, kNone, 65536).IsValid());

  // A field out of its range is reported by the setter that the caller entered.
  for (const auto& [segmentation, vendorId, line] : {std::tuple{Segmentation{4}, 1u, "ENUMERATED domain (0-3): 4"},
                                                     std::tuple{kNone, 65536u, "Unsigned16 range (0-65535): 65536"}}) {
    LogCapture log;
    BACnetIAmRequest request;
    EXPECT_FALSE(request.SetIAmRequest(3, 1476, segmentation, vendorId));
    // The range check may sit deeper, but the log must name the function that the caller can find
    // in its own code.
    EXPECT_EQ(ReporterOf(log.Take(), line), "QVRBACnetStack::BACnetIAmRequest::SetIAmRequest") << line;
  }
}

TEST(WhoHas, AsksByIdentifierOrByName) {
  // Tag 2 carries the identifier and tag 3 the name; limits under tags 0 and 1 may come first.
  ExpectRoundTrips<BACnetWhoHasRequest>({"2C 00 00 00 01", "3A 00 41", "09 00 19 0A 3A 00 41"});
  ExpectRefusals<BACnetWhoHasRequest>({
      {"", "reject 0", "requires the mandatory object"},
      {"09 00 19 0A", "none", "tag for the object choice"},
      {"49 01", "reject 4", "object = [4]"},
      {"19 0A 2C 00 00 00 01", "none", "only one limit"},
      {"09 0B 19 0A 2C 00 00 00 01", "none", "Who-Has low limit exceeds"},
  });
  const auto byName = Decoded<BACnetWhoHasRequest>("3A 00 41");
  // The two forms exclude each other, so a caller must test the pointer before using it.
  EXPECT_EQ(byName.GetObjectIdentifier(), nullptr);
  EXPECT_EQ(byName.GetObjectName()->GetValue(), "A");

  BACnetWhoHasRequest withoutObject;
  EXPECT_TRUE(withoutObject.SetDeviceInstanceRangeLimits(1, 2));
  // Good limits do not make up for the missing object.
  EXPECT_FALSE(withoutObject.IsValid());

  // A limit left alone by a refusal counts for nothing; the object still does.
  auto oneLimit = Decoded<BACnetWhoHasRequest>("09 00 19 0A 3A 00 41");
  EXPECT_FALSE(oneLimit.SetDeviceInstanceRangeLimits(1, 4194304));
  // What counts is the name alone, 3A 00 41; the limits that were decoded with it are out.
  EXPECT_EQ(oneLimit.GetMinimumMemoryCount(), 3u);
}

TEST(IHave, Coding) {
  constexpr BACnetObjectIdentifier kInput(ObjectType::analogInput, 1);
  // The last argument is the character set and becomes the first octet of the name, 05 here. The
  // next line passes 6, which cannot be encoded and ends in an abort.
  EXPECT_EQ(Encoded(BACnetIHaveRequest(8, kInput, "A", 5)), "C4 02 00 00 08 C4 00 00 00 01 72 05 41");
  EXPECT_EQ(Encoded(BACnetIHaveRequest(8, kInput, "A", 6)), "abort 0");
  ExpectRoundTrips<BACnetIHaveRequest>({"C4 02 00 00 08 C4 00 00 00 01 72 05 41"});
  ExpectRefusals<BACnetIHaveRequest>({{"C4 00 00 00 08 C4 00 00 00 01 72 00 41", "reject 4", "object type=device"}});
}

TEST(WhoAmI, Coding) {
  EXPECT_EQ(Encoded(BACnetWhoAmIRequest(7, "M", "S", 0, 5)), "21 07 72 00 4D 72 05 53");
  EXPECT_FALSE(BACnetWhoAmIRequest(7, "M", std::string(256, 'S'), 0, 0).IsValid());
  ExpectRoundTrips<BACnetWhoAmIRequest>({"21 07 72 00 4D 72 05 53"});
  ExpectRefusals<BACnetWhoAmIRequest>({{"23 01 00 00 71 00 71 00", "reject 6"}});
}

// Vendor, model and serial number come first, then a device identifier, a MAC address or both.
// Whatever follows the fixed fields is judged by its tag: a repeated or reversed assignment is
// refused, and so is a stray 00 at the end, which reads as tag 0.
TEST(YouAre, TakesItsAssignmentsInOrderAndAtMostOnce) {
  ExpectRoundTrips<BACnetYouAreRequest>(
      {"21 07 71 00 71 00 C4 02 00 00 01", "21 07 71 00 71 00 61 09", "21 07 71 00 71 00 C4 02 00 00 01 61 09"});
  ExpectRefusals<BACnetYouAreRequest>({
      {"21 07 71 00 71 00", "reject 5", "at least one"},
      {"21 07 71 00 71 00 61 09 C4 02 00 00 01", "reject 4", "out of SEQUENCE order"},
      {"21 07 71 00 71 00 C4 02 00 00 01 C4 02 00 00 01", "reject 4", "Duplicate optional device identifier"},
      {"21 07 71 00 71 00 61 09 61 09", "reject 4", "Duplicate optional device MAC"},
      {"21 07 71 00 71 00 C4 00 00 00 01", "reject 4", "got=[0]"},
      {"21 07 71 00 71 00 69 09", "reject 4", "tagNumber=[6]"},
      {"21 07 71 00 71 00 61 09 00", "reject 4", "tagNumber=[0]"},
  });
}

}  // namespace
}  // namespace QVRBACnetStack
