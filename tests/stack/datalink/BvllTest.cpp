#include <gtest/gtest.h>

#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/ipv4/bvll/ControlMessages.h"
#include "stack/datalink/ipv4/bvll/TableMessages.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

size_t Decode(ICodable& value, std::string_view hex) {
  BACnetStackErrorContainer error;
  return value.Decode(Hex(hex), error);
}

RenderAttributes AttributesOf(const IRenderable& value) {
  RenderAttributes attributes;
  value.GetAttributes(attributes);
  return attributes;
}

TEST(Bvll, EveryFunctionSurvivesACopyAndRefusesTooLittleRoom) {
  const struct {
    std::string hex;
    size_t decoded;  // a message with an NPDU stops before it
    const char* noRoom;
  } kCases[] = {
      {"81 00 00 06 00 30", 6, "abort 4"},
      {"81 01 00 04", 4, "abort 4"},
      {"81 01 00 0E 0A 00 01 05 BA C0 FF FF FF 00", 14, "abort 4"},
      {"81 02 00 04", 4, "abort 4"},
      {"81 03 00 18 0A 00 01 05 BA C0 FF FF FF FF 0A 00 02 05 BA C1 FF FF 00 00", 24, "abort 4"},
      {"81 04 00 0A 0A 00 01 05 BA C0", 10, "abort 0"},
      {"81 04 00 0E 0A 00 01 05 BA C0 01 00 10 08", 10, "abort 0"},
      {"81 05 00 06 01 2C", 6, "abort 4"},
      {"81 06 00 04", 4, "abort 4"},
      {"81 07 00 0E 0A 00 03 07 BA C0 00 3C 00 5A", 14, "abort 4"},
      {"81 08 00 0A 0A 00 03 07 BA C0", 10, "abort 4"},
      {"81 09 00 08 01 00 10 08", 4, "abort 0"},
      {"81 0A 00 08 01 00 10 08", 4, "abort 0"},
      {"81 0B 00 08 01 00 10 08", 4, "abort 0"},
  };
  LogCapture log;
  for (const auto& [hex, decoded, noRoom] : kCases) {
    SCOPED_TRACE(hex);
    BACnetBVLL bvll;
    EXPECT_EQ(Decode(bvll, hex + " EE EE"), decoded);
    const BACnetBVLL copy = bvll;
    const std::vector<uint8_t> octets = Hex(hex);
    for (size_t length = 0; length < octets.size(); ++length) {
      EXPECT_EQ(Decode(bvll, ToHex(Octets(octets).first(length))), 0u);
      EXPECT_FALSE(bvll.IsValid());
    }
    EXPECT_EQ(Encoded(copy), hex);
    EXPECT_EQ(Encoded(copy, octets.size() - 1), noRoom);
  }
}

// Each line names the method whose step refused: the holder's, the header's, or the message class's own Decode.
TEST(Bvll, MalformedMessagesAreLoggedButNotRecorded) {
  struct Case {
    const char* hex;
    const char* line;
    const char* reporter;
  };
  const Case kCases[] = {
      {"82 0A 00 04", "bvlcType=[130]", "BACnetBVLL::Decode"},
      {"81 0C 00 04", "Unable to generate service from object factory", "BACnetBVLL::SetFunction"},
      {"81 0A 00 03 01", "declaredLength=[3], bufferLength=[5]", "BACnetBVLLBase::Decode"},
      {"81 02 00", "Buffer does not have enough bytes to decode a proper BVLL", "BACnetBVLL::Decode"},
      {"81 00 00 06 00", "Not enough bytes to decode BVLC-Result message", "BACnetBVLCResult::Decode"},
      {"81 00 00 07 00 00", "BVLC-Result Decode Failed", "BACnetBVLCResult::Decode"},
      {"81 00 00 04 00 00", "BVLC-Result declares BVLC Length [4], not [6]", "BACnetBVLCResult::Decode"},
      {"81 02 00 06 00 00", "Read-Broadcast-Distribution-Table declares BVLC Length [6], not [4]",
       "BACnetReadBroadcastDistributionTable::Decode"},
      {"81 01 00 05 00", "is not 4 plus a whole number of 10-octet entries",
       "BACnetWriteBroadcastDistributionTable::Decode"},
      {"81 04 00 09 0A 00 01 05 BA C0", "shorter than the Forwarded-NPDU header", "BACnetForwardedNPDU::Decode"},
  };
  LogCapture log;
  for (const auto& [hex, line, reporter] : kCases) {
    BACnetBVLL bvll;
    EXPECT_EQ(DecodeFailure(bvll, hex), "none") << hex;
    EXPECT_EQ(ReporterOf(log.Take(), line), std::string("QVRBACnetStack::") + reporter) << hex;
    EXPECT_EQ(Encoded(bvll), "abort 0");
  }
}

// A length that the header refuses is never kept. A message with fields is reset when its length rule fails; a Read
// request, which is only a header, is never reset and keeps the length that it declared.
TEST(Bvll, AFailedDecodeLeavesOnlyALengthThatTheHeaderAccepted) {
  const std::pair<const char*, uint16_t> kCases[] = {
      {"81 00 00 03 00 00", 4}, {"81 00 00 07 00 00", 4}, {"81 00 00 04 00 00", 6},
      {"81 02 00 07 00 00", 4}, {"81 02 00 06 00 00", 6}, {"81 06 00 05 00", 5},
  };
  LogCapture log;
  for (const auto& [hex, length] : kCases) {
    const std::unique_ptr<BACnetBVLLBase> message = BACnetBVLLBase::Factory(BvllFunction{Hex(hex)[1]});
    EXPECT_EQ(Decode(*message, hex), 0u) << hex;
    EXPECT_EQ(message->GetLength(), length) << hex;
    EXPECT_EQ(Decode(*message, "81"), 0u) << hex;
    EXPECT_EQ(message->GetLength(), Hex(hex)[1] == 0 ? 6 : length) << hex;
  }
}

TEST(Bvll, BuildingRefusesWhatTheWireCannotSay) {
  LogCapture log;
  BACnetBVLL bvll;
  EXPECT_TRUE(bvll.SetReadForeignDeviceTableAck({}));
  EXPECT_EQ(ReporterOf(log.Take(), "Empty FDT Entry list"),
            "QVRBACnetStack::BACnetReadForeignDeviceTableAck::SetFDTEntries");
  EXPECT_FALSE(bvll.SetNakResultCodeByFunction(BvllFunction::readBroadcastDistributionTableAck));
  EXPECT_EQ(Encoded(bvll), "81 07 00 04");
  // The header alone is part of the message's Encode too.
  log.Take();
  EXPECT_EQ(Encoded(Decoded<BACnetBVLCResult>("81 00 00 06 00 60"), 5), "abort 4");
  EXPECT_EQ(ReporterOf(log.Take(), "Error: "), "QVRBACnetStack::BACnetBVLCResult::Encode");
  // A Read request is only the header, whose own Encode refuses.
  EXPECT_EQ(Encoded(Decoded<BACnetReadBroadcastDistributionTable>("81 02 00 04"), 3), "abort 4");
  EXPECT_EQ(ReporterOf(log.Take(), "Not enough bytes to encode BACnetBVLLBase message"),
            "QVRBACnetStack::BACnetBVLLBase::Encode");

  EXPECT_TRUE(bvll.SetReadBroadcastDistributionTableAck(std::vector<BACnetBVLLBDTEntry>(3)));
  bvll.SetLength(24);
  EXPECT_EQ(Encoded(bvll), "abort 0");
  EXPECT_EQ(ReporterOf(log.Take(), "BVLC Length gives [2] entries but [3] are held"),
            "QVRBACnetStack::BACnetReadBroadcastDistributionTableAck::Encode");

  EXPECT_FALSE(bvll.SetForwardedNPDU(Hex("0A 00 01 05")));
  EXPECT_FALSE(bvll.SetOriginalUnicastNPDU(65532));
  EXPECT_FALSE(bvll.SetReadForeignDeviceTableAck(std::vector<BACnetBVLLFDTEntry>(6554)));
}

TEST(Bvll, RendersAddressesAndResults) {
  RenderElementList elements;
  const auto nak = Decoded<BACnetBVLL>("81 00 00 06 00 60");
  const auto table = Decoded<BACnetBVLL>("81 03 00 0E 0A 00 01 05 BA C0 FF FF FF 00");
  ASSERT_TRUE(nak.GetElements(elements) && table.GetElements(elements));
  EXPECT_EQ(elements[0].value->GetValueString(), "DistributeBroadcastToNetworkNak");
  EXPECT_EQ(AttributesOf(*elements[0].value).at("code"), "0x0060");
  EXPECT_EQ(AttributesOf(*elements[1].value),
            (RenderAttributes{{"bbmdaddress", "10.0.1.5:47808"}, {"broadcastdistributionmask", "FFFFFF00"}}));
}

TEST(BdtEntry, ParsesOnlyDottedQuads) {
  EXPECT_EQ(BACnetBVLLBDTEntry::ParseIpv4Address("010.1.2.255"), (Ipv4Address{10, 1, 2, 255}));
  EXPECT_EQ(BACnetBVLLBDTEntry::ParseIpv4Address("0.0.0.0"), Ipv4Address{});
  for (const char* text :
       {"", "1.2.3", "1.2.3.", "1..3.4", "1.2.3.4.5", "256.1.1.1", "1.2.3.0004", "1.2.3.4 ", "1.2.3.-0"}) {
    EXPECT_FALSE(BACnetBVLLBDTEntry::ParseIpv4Address(text)) << text;
  }
}

TEST(FdtEntry, RemainingTimeIsCappedAndFollowsAClockThatGoesBack) {
  const std::vector<uint8_t> address = Hex("0A 00 03 07 BA C0");
  BACnetBVLLFDTEntry longest(address, 65535, 1000);
  EXPECT_EQ(longest.GetRemainingTimeToLive(), 65535);
  EXPECT_EQ(longest.UpdateRemainingTime(1031), 65534);

  BACnetBVLLFDTEntry entry(address, 60, 1000);
  EXPECT_EQ(entry.UpdateRemainingTime(1010), 80);
  EXPECT_EQ(entry.UpdateRemainingTime(0), 80);
  EXPECT_EQ(entry.UpdateRemainingTime(500), 90);
  EXPECT_EQ(entry.UpdateRemainingTime(589), 1);
  EXPECT_EQ(entry.UpdateRemainingTime(591), 0);
}

TEST(IpPacket, EncodesItsOwnNpduUnlessItRelaysTheHeldOne) {
  const std::string received = "81 04 00 0E 0A 00 01 05 BA C0 01 00 10 08";
  BACnetIPPacket packet;
  ASSERT_TRUE(DecodeAll(packet, received));
  packet.GetNPDU().SetDestination(kGlobalBroadcastNetwork, {});
  EXPECT_EQ(Encoded(*packet.Clone()), "81 04 00 12 0A 00 01 05 BA C0 01 20 FF FF 00 FF 10 08");
  LogCapture log;
  EXPECT_EQ(Encoded(packet, 9), "abort 0");
  packet.SetBBMDForward(true);
  EXPECT_EQ(Encoded(*packet.Clone()), received);

  ASSERT_TRUE(DecodeAll(packet, "81 0B 00 08 01 00 10 08"));
  packet.TurnBroadcastIntoUnicast();
  EXPECT_EQ(Encoded(packet), "81 0A 00 08 01 00 10 08");
  EXPECT_EQ(Decode(packet, "81 0A 00 04"), 0u);
}

}  // namespace
}  // namespace QVRBACnetStack
