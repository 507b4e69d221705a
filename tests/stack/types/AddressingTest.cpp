/*
 * Covers the types that say where a message goes: network addresses, device bindings, hosts with
 * ports, recipients and notification destinations. Hex strings are decoded and encoded again,
 * malformed ones must give a stated outcome, and setters are tried with values just past their
 * limits. Several types are choices between alternatives, so the tests also check which
 * alternative survives a refused setter or a copy. The destination is tested further as a filter
 * that compares a moment with its days and its time window.
 */
#include <gtest/gtest.h>

#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(Address, HoldsA16BitNetworkAndAMacOfUpTo255Octets) {
  ExpectRoundTrips<BACnetAddress>({"21 00 60", "22 FF FF 61 07"});
  const std::vector<uint8_t> tooLong(256);
  // 65 FE 01 00 is an octet string tag with extended length: FE announces a two-octet length, here
  // 256, one more than the address may hold.
  const std::string withTooLong = "21 01 65 FE 01 00 " + ToHex(tooLong);
  ExpectRefusals<BACnetAddress>({
      {"23 01 00 00 60", "reject 6", "network-number [65536] exceeds Unsigned16"},
      {withTooLong, "reject 6", "mac-address of [256] octets exceeds 255"},
  });
  EXPECT_FALSE(BACnetAddress(1, tooLong).IsValid());
  EXPECT_EQ(Decoded<BACnetAddress>("09 05 19 07").GetNetworkNumber(), 5) << "context tags are tolerated";
}

TEST(AddressBinding, BindsOnlyADevice) {
  ExpectRoundTrips<BACnetAddressBinding>({"C4 02 00 00 07 21 05 61 2A"});
  ExpectRefusals<BACnetAddressBinding>({{"C4 00 00 00 07 21 05 61 2A", "reject 0", "objectType=[0] is not Device"}});
  BACnetAddressBinding binding(7, 5, Hex("2A"));
  EXPECT_EQ(Encoded(binding), "C4 02 00 00 07 21 05 61 2A");
  LogCapture log;
  // 4194304 is 2 to the power 22, one more than the 22-bit instance field can hold. The failure
  // also invalidates a binding that was valid before, and it is reported by the device setter that
  // the combined setter relies on.
  EXPECT_FALSE(binding.SetAddressBinding(4194304, 5, Hex("2A")));
  EXPECT_FALSE(binding.IsValid());
  EXPECT_EQ(ReporterOf(log.Take(), "The device instance=[4194304] is out of range"),
            "QVRBACnetStack::BACnetAddressBinding::SetDeviceIdentifier");
}

TEST(HostAddress, IsNothingAnIpAddressOrAName) {
  ExpectRoundTrips<BACnetHostAddress>(
      {"08", "1C 0A 00 00 01", "1D 10 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01", "2C 00 68 75 62"});
  // A six-octet address is neither IPv4 nor IPv6. The octet 00 is an application-tagged Null, not
  // the context tag 08 that stands for no host. F9 promises an extended tag number that never
  // follows, and that failure leaves the error container without an error.
  ExpectRefusals<BACnetHostAddress>({
      {"1D 06 01 02 03 04 05 06", "reject 0", "Invalid decoded ipAddress length=[6]"},
      {"38", "reject 4", "Invalid type of host address"},
      {"00", "reject 4", "Failed to decode the none hostAddress"},
      {"F9", "none", "Failed to decode the tag"},
  });

  BACnetHostAddress host;
  EXPECT_EQ(Encoded(host), "abort 0");
  EXPECT_TRUE(host.SetHostAddressName("hub"));
  EXPECT_FALSE(host.SetIpAddress(Hex("01 02 03 04 05 06")));
  // Reads the name back after the refused IP address: the encoding below can show "hub" only if
  // that refusal left the name alone.
  EXPECT_TRUE(host.SetHostAddressName(host.GetHostAddressName()));
  EXPECT_EQ(Encoded(host), "2C 00 68 75 62");
  EXPECT_FALSE(host.SetHostAddressName(std::string(256, 'a')));
  EXPECT_FALSE(host.IsValid());
  // The refused name clears the validity flag but not the kind of host, so the kind must not be
  // read as a sign of validity.
  EXPECT_TRUE(host.IsName());

  // A copy of an invalid host is empty, not a name.
  const BACnetHostAddress copied(host);
  // Starts as a valid IPv4 host, so the empty address checked below also proves that assignment
  // drops what the target held.
  BACnetHostAddress assigned = Decoded<BACnetHostAddress>("1C 0A 00 00 01");
  assigned = host;
  // The cast gives both pointers the same const type, without which the braced list has no single
  // element type.
  for (const BACnetHostAddress* copy : {&copied, static_cast<const BACnetHostAddress*>(&assigned)}) {
    EXPECT_FALSE(copy->IsValid());
    EXPECT_EQ(copy->GetHostAddressType(), BACnetHostAddress::Type::none);
    EXPECT_TRUE(copy->GetIpAddress().empty());
  }
}

TEST(HostNPort, IsValidOnceItHasAPort) {
  ExpectRoundTrips<BACnetHostNPort>({"0E 08 0F 19 00", "0E 1C 0A 00 00 01 0F 1A BA C0"});
  // 1B 01 00 00 is a port of 65536, too large for 16 bits.
  ExpectRefusals<BACnetHostNPort>({{"0E 08 0F 1B 01 00 00", "reject 6", "port [65536] exceeds Unsigned16"}});
  EXPECT_EQ(Encoded(BACnetHostNPort(80)), "0E 08 0F 19 50");
  EXPECT_EQ(Encoded(BACnetHostNPort(Hex("0A 00 00 01"), 80)), "0E 1C 0A 00 00 01 0F 19 50");
  // The port is fine, but the three-octet address makes the whole value invalid.
  EXPECT_FALSE(BACnetHostNPort(Hex("0A 00 01"), 80).IsValid());

  BACnetHostNPort named;
  named.SetHostName("hub");
  EXPECT_EQ(Encoded(named), "abort 0");
  named.SetPort(80);
  EXPECT_EQ(Encoded(named), "0E 2C 00 68 75 62 0F 19 50");
}

TEST(Recipient, IsADeviceOrAnAddress) {
  ExpectRoundTrips<BACnetRecipient>({"0C 02 00 00 07", "1E 21 05 61 2A 1F"});
  ExpectRefusals<BACnetRecipient>({{"29 01", "reject 4", "Invalid context tag choice=[2]"}, {"F9", "reject 0"}});
  BACnetRecipient recipient(BACnetObjectIdentifier(ObjectType::device, 7));
  // An empty address is refused and device 7 stays the recipient; a complete address then replaces
  // the device.
  EXPECT_FALSE(recipient.SetAddress({}));
  EXPECT_EQ(Encoded(recipient), "0C 02 00 00 07");
  EXPECT_TRUE(recipient.SetAddress({5, Hex("2A")}));
  EXPECT_EQ(Encoded(recipient), "1E 21 05 61 2A 1F");
}

// Seven day bits and three transition bits are the minimum. Longer strings pass and keep their
// length, such as 82 00 F8 with eight bits and 82 04 40 with four, while 82 02 FC with six and 82
// 06 C0 with two are refused.
TEST(Destination, NeedsEveryDayAndTransitionBitAndARecipient) {
  constexpr const char* kAlways = "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 07 21 00 10 82 05 E0";
  ExpectRoundTrips<BACnetDestination>(
      {kAlways, "82 00 F8 B4 08 00 00 00 B4 11 00 00 00 1E 21 00 60 1F 21 09 11 82 04 40"});
  ExpectRefusals<BACnetDestination>({
      {"82 02 FC B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 07 21 00 10 82 05 E0", "reject 10",
       "Valid Days bitstring is [6]"},
      {"82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 07 21 00 10 82 06 C0", "reject 10",
       "Transitions bitstring is [2]"},
  });
  {
    LogCapture log;
    BACnetDestination refused;
    DecodeFailure(refused, "82 02 FC B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 07 21 00 10 82 05 E0");
    EXPECT_EQ(ReporterOf(log.Take(), "Valid Days bitstring"), "QVRBACnetStack::BACnetDestination::Decode");
  }
  BACnetDestination destination;
  EXPECT_FALSE(destination.SetRecipientDevice(4194304));
  EXPECT_EQ(Encoded(destination), "abort 0");
  EXPECT_TRUE(destination.SetRecipientDevice(7));
  // Setting the recipient is enough, so the defaults are all seven days, 00:00:00.00 to
  // 23:59:59.99, process 0, unconfirmed notifications and all three transitions.
  EXPECT_EQ(Encoded(destination), kAlways);
}

TEST(Destination, WantsNotificationsOnlyWithinItsDaysAndTimes) {
  // Midnight UTC of Monday, 1 January 2024, in seconds since the Unix epoch.
  constexpr int64_t kMonday = 1704067200;
  constexpr int64_t kHour = 3600;
  // Times are compared in whole seconds with the end included: a start of 08:00:00.50 admits
  // 08:00:00, and 17:00:00 is the last second before an end of 17:00. An unspecified part is
  // filled to its widest, so an end of 17:30 with open seconds lasts through 17:30:59. A window
  // from 22:00 to 06:00 does not wrap past midnight.
  const struct {
    const char* from;
    const char* to;
    // The last case cancels the Monday base to reach the moment -1. That is a Wednesday, within
    // the days and the open window, so it is refused for lying before the epoch.
    int64_t sinceMonday;
    bool wanted;
    // Minutes subtracted from UTC to get local time. With 300, 20:00 UTC becomes 15:00 and falls
    // inside the window; with 60, Monday 00:00 becomes Sunday 23:00, a day not selected.
    int32_t utcOffset = 0;
  } cases[] = {
      {"08 00 00 00", "11 00 00 00", 8 * kHour - 1, false},
      {"08 00 00 32", "11 00 00 00", 8 * kHour, true},
      {"08 00 00 00", "11 00 00 00", 17 * kHour, true},
      {"08 00 00 00", "11 00 00 00", 17 * kHour + 1, false},
      {"08 00 00 00", "11 00 00 00", 20 * kHour, true, 300},
      {"08 FF FF FF", "11 FF FF FF", 8 * kHour, true},
      {"08 FF FF FF", "11 FF FF FF", 18 * kHour - 1, true},
      {"08 FF FF FF", "11 FF FF FF", 18 * kHour, false},
      {"08 00 00 00", "11 1E FF FF", 17 * kHour + 1859, true},
      {"08 00 00 00", "11 1E FF FF", 17 * kHour + 1860, false},
      {"16 00 00 00", "06 00 00 00", 23 * kHour, false},
      {"FF FF FF FF", "FF FF FF FF", 0, true},
      {"FF FF FF FF", "FF FF FF FF", 6 * 24 * kHour - 1, true},
      {"FF FF FF FF", "FF FF FF FF", 6 * 24 * kHour, false},
      {"FF FF FF FF", "FF FF FF FF", 0, false, 60},
      {"FF FF FF FF", "FF FF FF FF", -kMonday - 1, false},
  };
  for (const auto& test : cases) {
    // The day bits 82 01 FC are 1111110, Monday first, so Sunday alone is left out.
    const auto mondayToSaturday = Decoded<BACnetDestination>(std::string("82 01 FC B4 ") + test.from + " B4 " +
                                                             test.to + " 0C 02 00 00 07 21 00 10 82 05 E0");
    EXPECT_EQ(mondayToSaturday.IsValidDayAndTime(kMonday + test.sinceMonday, test.utcOffset), test.wanted)
        << test.from << " to " << test.to << " at " << test.sinceMonday;
  }
}

TEST(ProcessIdSelection, IsAnApplicationTaggedNumberOrNull) {
  ExpectRoundTrips<BACnetProcessIdSelection>({"21 00", "00"});
  ExpectRefusals<BACnetProcessIdSelection>(
      {{"29 01", "reject 4", "got a context tag"}, {"31 01", "reject 4", "application tag=[3]"}});
}

}  // namespace
}  // namespace QVRBACnetStack
