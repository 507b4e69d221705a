// The rows of the subscription lists and the network tables that objects show as properties.

#include <gmock/gmock.h>

#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/cov/BACnetCOVMultipleSubscription.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"
#include "stack/types/cov/BACnetRecipientProcess.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "stack/types/tables/BACnetFDTEntry.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "stack/types/tables/BACnetVMACEntry.h"
#include "stack/types/tables/BACnetVTSession.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(COVMultipleSubscription, IsValidWithAValidRecipient) {
  const char* bare = "0E 0E 0C 02 00 00 07 0F 19 09 0F 19 01 29 3C 39 05 4E 4F";
  // The second value adds one specification to the empty list 4E 4F: object 1 with property 55,
  // marked as timestamped by 29 01.
  ExpectRoundTrips<BACnetCOVMultipleSubscription>(
      {bare, "0E 0E 0C 02 00 00 07 0F 19 09 0F 19 01 29 3C 39 05 4E 0C 00 00 00 01 1E 0E 09 55 0F 29 01 1F 4F"});
  const BACnetRecipient device(BACnetObjectIdentifier(ObjectType::device, 7));
  EXPECT_EQ(Encoded(BACnetCOVMultipleSubscription({9, device}, true, 60, 5)), bare);

  // The recipient is default-constructed and names nobody. Inserting a specification succeeds, but
  // it does not make up for the missing recipient.
  BACnetCOVMultipleSubscription nobody({9, BACnetRecipient()}, true, 60, 5);
  EXPECT_TRUE(
      nobody.InsertCovSubscriptionSpecificationAndTakeControl(std::make_unique<BACnetCovSubscriptionSpecification>()));
  EXPECT_FALSE(nobody.IsValid());
}

TEST(EventNotificationSubscription, IsListedByItsSubscriberAndNeverHasNoTimeLeft) {
  const char* hex = "0E 0C 02 00 00 07 0F 19 09 29 01 39 3C";
  ExpectRoundTrips<BACnetEventNotificationSubscription>({hex});
  ExpectRefusals<BACnetEventNotificationSubscription>(
      {{"0E 0C 02 00 00 07 0F 19 09 29 01 39 00", "reject 0", "never be zero"}});

  const auto entry = Decoded<BACnetEventNotificationSubscription>(hex);
  auto aged = entry;
  // Pending seconds are bookkeeping outside the encoded value. They do not affect IsEqual and they
  // survive cloning, but decoding a new value sets them back to 0.
  aged.SetPendingSeconds(30);
  // Zero is refused here just as in decoding, and the 60 seconds already held stay.
  EXPECT_FALSE(aged.SetTimeRemaining(0));
  EXPECT_TRUE(aged.IsEqual(entry));
  EXPECT_TRUE(aged.SetTimeRemaining(59));
  EXPECT_EQ(Encoded(aged), "0E 0C 02 00 00 07 0F 19 09 29 01 39 3B");
  // The remaining time now differs, 59 against 60, yet the entry still matches: a list can find a
  // subscription while its time runs down.
  EXPECT_TRUE(aged.MatchesListEntry(entry));
  EXPECT_EQ(CloneOf(aged)->GetPendingSeconds(), 30u);

  // Process identifier 10 replaces 9, which makes this another subscriber's entry.
  ExpectDecodes(aged, "0E 0C 02 00 00 07 0F 19 0A 29 01 39 3C");
  EXPECT_FALSE(aged.MatchesListEntry(entry));
  EXPECT_EQ(aged.GetPendingSeconds(), 0u);
}

TEST(RouterEntry, KeepsAnUnknownStatusButIsNeverGivenOne) {
  // Status 3 has no name in the enumeration but is kept when decoded, so a received row can be
  // passed on unchanged. The setter below refuses the same number.
  ExpectRoundTrips<BACnetRouterEntry>(
      {"0A FF FF 1D 07 01 02 03 04 05 06 07 29 01", "09 01 18 29 03", "09 01 18 29 00 39 FF"});
  // Each value is one past its limit: network 65536, an address of 8 octets, and a status and a
  // performance index of 256, which no longer fit one octet.
  ExpectRefusals<BACnetRouterEntry>({
      {"0B 01 00 00 18 29 00", "reject 6", "network-number [65536]"},
      {"09 01 1D 08 01 02 03 04 05 06 07 08 29 00", "reject 6", "[8] octets"},
      {"09 01 18 2A 01 00", "reject 6", "status [256]"},
      {"09 01 18 29 00 3A 01 00", "reject 6", "performance-index [256]"},
  });

  using Status = BACnetRouterEntry::Status;
  BACnetRouterEntry entry;
  EXPECT_TRUE(entry.SetRouterEntry(5, Hex("7F"), Status::busy, 9));
  EXPECT_EQ(Encoded(entry), "09 05 19 7F 29 01 39 09");
  // Leaving out the performance index removes the 9 set before, and an empty address is encoded as
  // 18, a tag of length zero.
  EXPECT_TRUE(entry.SetRouterEntry(5, {}, Status::disconnected));
  EXPECT_EQ(Encoded(entry), "09 05 18 29 02");
  EXPECT_FALSE(entry.SetRouterEntry(5, {}, Status{3}));
  EXPECT_FALSE(entry.SetRouterEntry(5, std::vector<uint8_t>(8), Status::busy));
  // A refused SetRouterEntry leaves the entry invalid, although it held a good row before.
  EXPECT_FALSE(entry.IsValid());
}

TEST(BDTEntry, NamesItsPeerByAddressOrByName) {
  const char* byAddress = "0E 0E 1C 0A 00 00 01 0F 1A BA C0 0F 1C FF FF FF 00";
  const char* byName = "0E 0E 2A 00 61 0F 1A BA C0 0F 1C FF FF FF 00";
  const char* byIpv6 = "0E 0E 1D 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0F 1A BA C0 0F";
  ExpectRoundTrips<BACnetBDTEntry>({byAddress, byName, byIpv6});
  ExpectRefusals<BACnetBDTEntry>(
      {{"0E 0E 08 0F 19 01 0F 1D 06 01 02 03 04 05 06", "reject 0", "broadcastMask length"}});

  const std::vector<uint8_t> mask = Hex("FF FF FF 00");
  // The six octets end in port BA C1 (47809), but the port argument 47808 decides: the encoded
  // port is BA C0.
  EXPECT_EQ(Encoded(BACnetBDTEntry(Hex("0A 00 00 01 BA C1"), 47808, mask)), byAddress);
  EXPECT_EQ(Encoded(*BACnetBDTEntry::CreateWithBbmdAddressName("a", 47808, mask)), byName);
  EXPECT_EQ(Encoded(*BACnetBDTEntry::CreateWithBbmdIpv6Address(std::vector<uint8_t>(16), 47808)), byIpv6);
  // A constructor cannot return a refusal, so bad lengths leave an invalid object. The Create
  // functions return null instead, as the last two checks show.
  EXPECT_FALSE(BACnetBDTEntry(Hex("0A 00 00 01"), 47808, Hex("FF FF FF")).IsValid());
  EXPECT_FALSE(BACnetBDTEntry(Hex("0A 00 00"), 47808, mask).IsValid());
  EXPECT_EQ(BACnetBDTEntry::CreateWithBbmdAddressName("", 47808, mask), nullptr);
  // The mask is used here as an address of four octets where IPv6 needs sixteen.
  EXPECT_EQ(BACnetBDTEntry::CreateWithBbmdIpv6Address(mask, 47808), nullptr);
}

TEST(FDTEntry, HoldsAnIpAddressWithItsPort) {
  // The address holds four IP octets and two for port 47808. The remaining time of 90 seconds may
  // exceed the time to live of 60, so neither bounds the other.
  const char* hex = "0D 06 0A 00 00 01 BA C0 19 3C 29 5A";
  ExpectRoundTrips<BACnetFDTEntry>({hex});
  ExpectRefusals<BACnetFDTEntry>({
      {"0C 0A 00 00 01 19 3C 29 5A", "reject 0", "ipAddress length"},
      {"0D 06 0A 00 00 01 BA C0 1B 01 00 00 29 5A", "reject 0", "timeToLive=[65536]"},
      {"0D 06 0A 00 00 01 BA C0 19 3C 2B 01 00 00", "reject 0", "remainingTimeToLive=[65536]"},
  });
  EXPECT_EQ(Encoded(BACnetFDTEntry(Hex("0A 00 00 01 BA C0"), 60, 90)), hex);
  // 18 octets are sixteen of IPv6 address plus two of port. Eight octets fit neither form.
  EXPECT_TRUE(BACnetFDTEntry(std::vector<uint8_t>(18), 60, 90).IsValid());
  EXPECT_FALSE(BACnetFDTEntry(std::vector<uint8_t>(8), 60, 90).IsValid());
}

TEST(VMACEntry, HasAVirtualAddressOfAtMostSixOctets) {
  const char* hex = "0D 06 01 02 03 04 05 06 19 7F";
  ExpectRoundTrips<BACnetVMACEntry>({hex});
  ExpectRefusals<BACnetVMACEntry>({{"0D 07 01 02 03 04 05 06 07 19 7F", "reject 0", "[7] octets"}});

  BACnetVMACEntry entry;
  EXPECT_TRUE(entry.SetVirtualMacAddress(Hex("01 02 03 04 05 06")) && entry.SetNativeMacAddress(Hex("7F")));
  // The refusal clears the valid mark but keeps the earlier six octets, so marking the entry valid
  // again brings back the same encoding.
  EXPECT_FALSE(entry.SetVirtualMacAddress(std::vector<uint8_t>(7)));
  EXPECT_FALSE(entry.IsValid());
  entry.MarkValid();
  EXPECT_EQ(Encoded(entry), hex);
}

TEST(DeviceAddressProxyTableEntry, HoldsAWholeIAm) {
  const char* hex = "0E 21 05 61 7F 0F 1E C4 02 00 00 07 22 01 E0 91 03 21 09 1F 2E A4 7C 05 01 03 B4 0C 00 00 00 2F";
  ExpectRoundTrips<BACnetDeviceAddressProxyTableEntry>({hex});
  // The object identifier has type 0 instead of 8, so it is not a device and the whole I-Am is
  // refused.
  ExpectRefusals<BACnetDeviceAddressProxyTableEntry>(
      {{"0E 21 05 61 7F 0F 1E C4 00 00 00 07 22 01 E0 91 03 21 09 1F", "reject 4", "decode iAm"}});

  const auto decoded = Decoded<BACnetDeviceAddressProxyTableEntry>(hex);
  BACnetDeviceAddressProxyTableEntry entry;
  entry.SetAddress(decoded.GetAddress());
  entry.SetLastIAmTime(decoded.GetLastIAmTime());
  // The address and the time are not enough: UpdateValid recomputes the state from the fields and
  // stays false until the I-Am is there.
  EXPECT_FALSE(entry.UpdateValid());
  entry.SetIAm(*decoded.GetIAm());
  EXPECT_TRUE(entry.UpdateValid());
  EXPECT_EQ(Encoded(entry), hex);
}

TEST(VTSession, HasSessionNumbersOfOneOctet) {
  ExpectRoundTrips<BACnetVTSession>({"21 00 21 FF 21 05 61 7F"});
  // 22 01 00 is the number 256 in two octets, one more than the FF accepted above.
  ExpectRefusals<BACnetVTSession>(
      {{"22 01 00 21 01 21 05 60", "reject 6", "local-vt"}, {"21 01 22 01 00 21 05 60", "reject 6", "remote-vt"}});
}

// Given no octets at all, these refuse before they reset, so that what they held stays; others start afresh.
template <class T>
bool KeepsItsFieldsWithoutOctets(std::string_view hex) {
  T value = Decoded<T>(hex);
  // The copy is taken before the failure, because the decoding below changes the value in place.
  const T before = value;
  EXPECT_EQ(DecodeFailure(value, ""), "reject 0") << hex;
  EXPECT_FALSE(value.IsValid()) << hex;
  // The value is invalid by now while the copy is valid, so equality here means equal fields and
  // does not take validity into account.
  return value.IsEqual(before);
}

TEST(TableEntries, SomeKeepTheirFieldsWhenGivenNoOctets) {
  EXPECT_TRUE(KeepsItsFieldsWithoutOctets<BACnetRecipientProcess>("0E 0C 02 00 00 07 0F 19 09"));
  EXPECT_TRUE(KeepsItsFieldsWithoutOctets<BACnetBDTEntry>("0E 0E 1C 0A 00 00 01 0F 1A BA C0 0F"));
  EXPECT_TRUE(KeepsItsFieldsWithoutOctets<BACnetFDTEntry>("0D 06 0A 00 00 01 BA C0 19 3C 29 5A"));
  EXPECT_TRUE(KeepsItsFieldsWithoutOctets<BACnetSCDirectConnection>(
      "09 00 19 01 2E A4 7C 05 01 03 B4 0C 00 00 00 2F 3E A4 7C 05 01 03 B4 0C 00 00 00 3F"));
  // This type resets before it finds that there are no octets, so its former fields are gone.
  EXPECT_FALSE(
      KeepsItsFieldsWithoutOctets<BACnetEventNotificationSubscription>("0E 0C 02 00 00 07 0F 19 09 29 01 39 3C"));
}

}  // namespace
}  // namespace QVRBACnetStack
