/*
 * Decodes network headers and messages from hex strings, encodes them again, and checks both the
 * octets and the reasons given for refusals. A refused decode is compared as a short outcome text,
 * while the log test looks up which method a captured line names. The rate limiter test at the end
 * stands apart: time is passed in as arguments, and each step builds on the limiter state that the
 * steps before it left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "stack/network/BACnetNPDU.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetSourceRateLimiter.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/FreeFormMessages.h"
#include "stack/network/messages/NetworkListMessages.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

// The control octet decides which fields follow. In 01 2F 00 07 02 0A 0B 00 05 01 0C FE, 2F
// announces a destination, a source, an expected reply and priority 3: network 7 with address 0A
// 0B, network 5 with address 0C, then hop count 254.
TEST(Npdu, EveryHeaderAndMessageSurvivesACopyAndEncodesAsItCame) {
  const LogCapture quiet;
  for (const char* hex : {
           "01 00",
           "01 20 FF FF 00 FF",
           "01 2F 00 07 02 0A 0B 00 05 01 0C FE",
           "01 80 00",
           "01 80 00 00 05",
           "01 80 01 00 05 00 06",
           "01 80 02 00 05 09",
           "01 80 03 09 00 05",
           "01 80 04",
           "01 80 05 00 05",
           "01 80 06 00",
           "01 80 06 02 00 05 01 00 00 06 02 02 AA BB",
           "01 80 07",
           "01 80 07 01 00 05 01 00",
           "01 80 08 00 05 3C",
           "01 80 09 00 05",
           "01 80 12",
           "01 80 13 00 05 01",
           "01 80 90 01 85 AA",
           "01 A0 00 05 00 FF 0A 01 02",  // an unknown message on its way elsewhere
       }) {
    BACnetNPDU npdu;
    ASSERT_TRUE(DecodeAll(npdu, hex)) << hex;
    // Encoding a copy rather than the decoded object also shows that the copy carries the message
    // body.
    EXPECT_EQ(Encoded(BACnetNPDU(npdu)), hex);
  }
}

// The address length outranks the network number: destination 0 with length 0 gives 7/37, but with
// length 8 it gives 7/115. Header fields cut short, such as length 2 with one address octet, give
// 7/16, while a message body that is cut short or has octets left over gives an abort.
TEST(Npdu, RefusesAFaultyHeaderWithItsReason) {
  const LogCapture quiet;
  for (const auto& [hex, outcome] : std::initializer_list<std::pair<const char*, const char*>>{
           {"01", "abort 1"},
           {"02 00", "abort 0"},
           {"01 20 00 00 00 FF", "error 7/37"},
           {"01 20 00 00 08", "error 7/115"},
           {"01 20 00 05 02 0A", "error 7/16"},
           {"01 20 00 05 00", "error 7/16"},
           {"01 08 00 05 00", "error 7/115"},
           {"01 08 FF FF 01 07", "error 7/37"},
           {"01 80", "error 7/16"},
           {"01 80 00 05", "abort 0"},
           {"01 80 01", "abort 0"},
           {"01 80 04 00 05 06", "abort 0"},
           {"01 80 06 02 00 05 01 00", "abort 0"},
           {"01 80 06 01 00 05 01 05 AA", "abort 0"},
           {"01 80 06 00 00", "abort 0"},
           {"01 80 12 00", "abort 0"},
           {"01 80 13 00 05 02", "abort 0"},
           {"01 80 90 01", "abort 0"},
       }) {
    BACnetNPDU npdu;
    EXPECT_EQ(DecodeFailure(npdu, hex), outcome) << hex;
    EXPECT_FALSE(npdu.IsValid()) << hex;
  }
}

// Control octet 88 announces a source but no destination, so type 0A ends here and is refused;
// with a destination the same type is kept as raw octets. The header has to stay valid, because a
// reply needs source network 5 from it.
TEST(Npdu, AnUnknownMessageForThisNodeKeepsItsHeaderToBeAnswered) {
  const LogCapture quiet;
  BACnetNPDU npdu;
  EXPECT_EQ(DecodeFailure(npdu, "01 88 00 05 01 0A 0A"), "error 7/112");
  EXPECT_TRUE(npdu.IsValid());
  EXPECT_EQ(npdu.GetSourceNetwork(), 5);
}

// The lines of a header's or a message's steps name the decoding or encoding that the caller entered.
TEST(Npdu, RefusalsOfAMessageStepAreLinesOfTheDecodeOrEncodeCalled) {
  const std::string kNpdu = "QVRBACnetStack::BACnetNPDU::";
  // Two octets of vendor identifier and 61323 of data.
  const std::vector<uint8_t> oversized(2 + 61323, 0);
  const struct {
    std::function<void()> run;
    const char* line;
    std::string reporter;
  } cases[] = {
      {[&] {
         // A body that no raw message holds, on its way to network 5.
         std::vector<uint8_t> npdu = Hex("01 A0 00 05 00 FF 0A");
         npdu.resize(npdu.size() + 61325);
         BACnetNPDU decoded;
         BACnetStackErrorContainer error;
         decoded.Decode(npdu, error);
       },
       "Failed to keep the body", kNpdu + "DecodeNetworkLayerMessage"},
      {[] {
         BACnetNPDU npdu;
         // An I-Am-Router-To-Network that lists no network cannot be encoded.
         npdu.SetNetworkLayerMessageAndTakeControl(NetworkMessageType::iAmRouterToNetwork,
                                                   std::make_unique<BACnetIAmRouterToNetwork>());
         Encoded(npdu);
       },
       "Unable to encode the nework layer message", kNpdu + "Encode"},
      {[] {
         BACnetNPDU npdu;
         npdu.SetNetworkLayerMessageAndTakeControl(NetworkMessageType::whatIsNetworkNumber,
                                                   std::make_unique<BACnetWhatIsNetworkNumber>());
         // Two octets hold the version and the control octet, so the message type is the first
         // thing that does not fit.
         Encoded(npdu, 2);
       },
       "Not enough space to encode the network layer message type", kNpdu + "Encode"},
      {[&] {
         BACnetNetworkLayerVendorProprietaryMessage message;
         BACnetStackErrorContainer error;
         message.Decode(oversized, error);
       },
       "Too many bytes for the vendor proprietary",
       "QVRBACnetStack::BACnetNetworkLayerVendorProprietaryMessage::Decode"},
      {[] {
         BACnetNPDU npdu;
         // The count says two ports, but only one four-octet entry follows.
         DecodeFailure(npdu, "01 80 07 02 00 05 01 00");
       },
       "Message declares [2] ports", "QVRBACnetStack::BACnetInitializeRoutingTableAck::Decode"},
      {[] {
         BACnetNetworkNumberIs message;
         DecodeFailure(message, "00 00 01");
       },
       "Invalid networkNumber=[0]", "QVRBACnetStack::BACnetNetworkNumberIs::Decode"},
      {[] { BACnetNetworkNumberIs(5, BACnetNetworkNumberIs::Flag{2}); }, "Invalid flag value=[2]",
       "QVRBACnetStack::BACnetNetworkNumberIs::BACnetNetworkNumberIs"},
  };
  LogCapture log;
  for (const auto& [run, line, reporter] : cases) {
    run();
    EXPECT_EQ(ReporterOf(log.Take(), line), reporter) << line;
  }
}

// The source of the request becomes the destination of the answer. An answer from a virtual device
// starts with hop count 254 (FE), any other with 255 (FF).
TEST(Npdu, AnAnswerGoesBackToTheSourceOfItsRequest) {
  BACnetNetworkParameters request;
  request.SetSourceNetwork(5);
  request.SetSourceAddress(Hex("0A"));
  BACnetNPDU answer;
  ASSERT_TRUE(answer.SetFromNetworkParameters(request, /*fromVirtualDevice=*/true));
  EXPECT_EQ(Encoded(answer), "01 20 00 05 01 0A FE");

  // A broadcast answer keeps network 5 but drops the address, so its length is 0. Reusing the same
  // object shows that the earlier address does not linger.
  request.SetBroadcast(true);
  ASSERT_TRUE(answer.SetFromNetworkParameters(request, /*fromVirtualDevice=*/false));
  EXPECT_EQ(Encoded(answer), "01 20 00 05 00 FF");
}

TEST(SourceRateLimiter, RefillsSlowlyAndGivesNothingForCrowdingOthersOut) {
  BACnetSourceRateLimiter limiter;
  // Counts how many calls in a row are granted, which also leaves the source with nothing for the
  // next step. The compared length of 4 covers the host octets and stops before the port octets,
  // where the count goes.
  const auto allowed = [&](uint8_t source, uint64_t now, uint32_t ticks = 0) {
    int count = 0;
    // The UDP port changes every time, and does not count.
    while (
        limiter.Allow(1, std::array<uint8_t, 6>{10, 0, 0, source, 0, static_cast<uint8_t>(count)}, 4, now, ticks, true))
      ++count;
    return count;
  };
  EXPECT_EQ(allowed(1, 100), 4);
  EXPECT_EQ(allowed(1, 101), 1);
  // The clock stands at 101, so the one new grant comes from the 5000 ticks that passed.
  EXPECT_EQ(allowed(1, 101, 5000), 1);
  EXPECT_EQ(allowed(1, 900), 4);
  // Sources 1 to 8 are now all tracked and freshly used, so a ninth in the same second is refused
  // instead of displacing one of them.
  for (uint8_t source = 2; source <= 8; ++source) EXPECT_EQ(allowed(source, 900), 4);
  EXPECT_EQ(allowed(9, 900), 0);
}

}  // namespace
}  // namespace QVRBACnetStack
