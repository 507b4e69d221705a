/*
 * Checks whole packets, header plus APDU: what decoding accepts, which faults it records, and how
 * encoding and segmenting treat an answer that is too large. The tests drive one packet object
 * through Decode, Encode, Clone and CreateSegment, with the APDU either decoded from hex or
 * inserted as an object that the packet then owns. The last test covers the length and segment
 * codes of a confirmed request.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "stack/apdu/Pdus.h"
#include "stack/network/BACnetPacket.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

// A ReadProperty-ACK, as far as its length goes.
void FillWithAck(BACnetPacket& packet, size_t bodyLength) {
  auto ack = std::make_unique<BACnetComplexACKPDU>();
  // The body is set through the segment setter, so the segmented mark has to be taken off
  // afterwards to get a plain ACK with invoke ID 7.
  ack->SetComplexAckAsSegment(7, ConfirmedService::readProperty, std::vector<uint8_t>(bodyLength, 0xAB), {});
  ack->SetSegmented(false);
  packet.InsertAPDUAndTakeOwnership(std::move(ack));
}

// The high half of the first APDU octet is the PDU type, and the list covers 0 to 7. Trailing
// zeros are accepted but not kept, so the encoding ends with the APDU; a single nonzero octet
// among them, as in 00 01, turns the packet into reject 4.
TEST(Packet, EveryPduTypeTakesPaddingButNothingElseAfterIt) {
  const LogCapture quiet;
  for (const std::string apdu : {"02 75 01 0C 0C 00 00 00 01 19 4D", "00 05 01 03", "10 08 09 01 19 02", "20 07 0F",
                                 "30 01 07 09 05", "43 05 03 10", "50 01 0C 91 01 91 1F", "60 07 63", "71 07 04"}) {
    BACnetPacket packet;
    ASSERT_TRUE(DecodeAll(packet, "01 00 " + apdu + " 00 00")) << apdu;
    EXPECT_EQ(Encoded(*packet.Clone()), "01 00 " + apdu);
    EXPECT_EQ(DecodeFailure(packet, "01 00 " + apdu + " 00 01"), "reject 4") << apdu;
  }
}

// The outcome none is a refusal that leaves no error behind, as for an unconfirmed request (10 0F)
// or an unknown PDU type (90). A window size must lie in 1 to 127, so both 00 and 80 (128) give
// reject 6.
TEST(Packet, OnlyAFaultThatCanBeAnsweredIsRecorded) {
  const LogCapture quiet;
  for (const auto& [apdu, outcome] : std::initializer_list<std::pair<std::string, const char*>>{
           {"", "reject 0"},
           {"90 00", "none"},
           {"01 05 01 0C", "none"},
           {"00 06 01 0C", "none"},
           {"00 05 01 23", "reject 9"},
           {"00 05 01 0D", "reject 9"},
           {"08 05 01 00 01", "reject 5"},
           {"08 05 01 00 00 0C", "reject 6"},
           {"38 01 00 80 0C", "reject 6"},
           {"10 0F", "none"},
           {"20 07 23", "none"},
           {"30 01 0F", "none"},
           {"40 05 03 00", "none"},
           {"50 01 80 91 01 91 1F", "none"},
           {"72 07 04", "none"},
       }) {
    BACnetPacket packet;
    EXPECT_EQ(DecodeFailure(packet, "01 00 " + apdu), outcome) << apdu;
  }
}

// The ACK would take 65 octets (2 of header, 3 of ACK header, 60 of body), less than the frame's
// 100, so the frame length alone does not decide what fits. The abort keeps invoke ID 7 so that
// the requester can match it.
TEST(Packet, AnAnswerThatDoesNotFitLeavesAsAnAbort) {
  const LogCapture quiet;
  BACnetPacket packet;
  FillWithAck(packet, 60);
  std::array<uint8_t, 100> frame{};
  BACnetStackErrorContainer error;
  EXPECT_EQ(ToHex(Octets(frame).first(packet.Encode(frame, error))), "01 00 71 07 04");
}

// A segmented ACK header takes 5 octets, so a limit of 480 leaves 475 for data, and 1000 splits
// into 475, 475 and 50.
TEST(Packet, SegmentsShareOutTheBody) {
  const LogCapture quiet;
  BACnetPacket packet;
  FillWithAck(packet, 1000);
  for (const auto& [number, length, moreFollows] : {std::tuple{0u, 475u, true}, {1, 475, true}, {2, 50, false}}) {
    const auto segment = packet.CreateSegment(number, 480, 1);
    ASSERT_TRUE(segment);
    const auto& ack = *segment->GetAPDUAs<BACnetComplexACKPDU>();
    EXPECT_EQ(ack.GetApduMemoryBuffer().GetLength(), length);
    EXPECT_EQ(ack.IsMoreFollows(), moreFollows);
  }
  EXPECT_FALSE(packet.CreateSegment(3, 480, 1));
  // Unsegmented, the ACK needs 3 + 1000 = 1003 octets, so at 1003 there is nothing to split. A
  // limit of 5 is used up by the segment header.
  EXPECT_FALSE(packet.CreateSegment(0, 1003, 1));
  EXPECT_FALSE(packet.CreateSegment(0, 5, 1));
}

// What a packet's steps refuse is a line of the decoding, encoding or segmenting that the caller entered.
TEST(Packet, RefusalsOfAStepAreLinesOfTheMethodCalled) {
  const std::string kPacket = "QVRBACnetStack::BACnetPacket::";
  const std::vector<uint8_t> apdu(40, 0x10);
  const struct {
    std::function<void(BACnetPacket&)> run;
    const char* line;
    std::string reporter;
  } cases[] = {
      {[](BACnetPacket& packet) { DecodeFailure(packet, "01 20 00 00 00 FF"); }, "Unable to decode the NPDU",
       kPacket + "Decode"},
      {[](BACnetPacket& packet) { Encoded(packet); }, "APDU is NULL", kPacket + "Encode"},
      {[&](BACnetPacket& packet) {
         packet.SetRelayedApdu(apdu);
         Encoded(packet, 20);
       },
       "Not enough room to relay", kPacket + "Encode"},
      {[](BACnetPacket& packet) { packet.CreateSegment(0, 480, 1); }, "APDU is not valid", kPacket + "CreateSegment"},
      {[](BACnetPacket& packet) {
         // A Simple-ACK has no body to share out, so it cannot be segmented.
         packet.InsertAPDUAndTakeOwnership(std::make_unique<BACnetSimpleACKPDU>(ConfirmedService::writeProperty, 7));
         packet.CreateSegment(0, 480, 1);
       },
       "APDU is not a ConfirmedRequestPDU", kPacket + "CreateSegment"},
  };
  LogCapture log;
  for (const auto& [run, line, reporter] : cases) {
    BACnetPacket packet;
    // Each case starts from a fresh packet with a default header, so that the refusals of Encode
    // and CreateSegment come from the APDU.
    packet.SetNPDU(BACnetNPDU());
    run(packet);
    EXPECT_EQ(ReporterOf(log.Take(), line), reporter) << line;
  }
}

TEST(ConfirmedRequestCodes, RoundDownToWhatTheHeaderCanSay) {
  using Pdu = BACnetConfirmedRequestPDU;
  // A length takes the largest code it fully covers: 205 octets still count as 128 (code 1), and
  // 206 reaches code 2. Below the smallest length, 50, there is no code and the result is FF.
  for (const auto& [octets, code] : {std::pair{49, 0xFF}, {50, 0}, {205, 1}, {206, 2}, {1475, 4}, {65535, 5}}) {
    EXPECT_EQ(Pdu::MaxApduLengthValueToEnum(octets), code) << octets;
  }
  // The codes stand for powers of two, so 63 rounds down to 32 (code 5). Code 7 means more than
  // 64, and 0 leaves the number unspecified.
  for (const auto& [segments, code] : {std::pair{0, 0}, {1, 0}, {2, 1}, {63, 5}, {64, 6}, {65, 7}}) {
    EXPECT_EQ(Pdu::MaxSegmentsAcceptedValueToEnum(segments), code) << segments;
  }
}

}  // namespace
}  // namespace QVRBACnetStack
