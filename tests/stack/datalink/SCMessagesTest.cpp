#include <gmock/gmock.h>

#include <sstream>
#include <thread>

#include "allocator/FailingAllocator.h"
#include "stack/datalink/ipv6/RandomInstanceVmac.h"

#include "stack/datalink/sc/BACnetSCPacket.h"
#include "stack/datalink/sc/FailedConnectionLog.h"
#include "stack/datalink/sc/connector/BACnetSCHubConnectorHelpers.h"
#include "stack/datalink/sc/connector/BACnetSCNodeSettings.h"
#include "stack/datalink/sc/messages/Messages.h"
#include "support/Coding.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const std::string kUuid = " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";

std::unique_ptr<BACnetSCBVLL> MessageFor(const std::string& hex) {
  return BACnetSCBVLL::BvllFactory(BvlcFunction{Hex(hex).front()});
}

TEST(SCMessages, EachEncodesAsItDecodedAndSurvivesEveryTruncation) {
  const std::string frames[] = {
      "00 00 00 01 06 00",
      "00 04 00 01 02 00 00 00 00 01 06 01 62 00 07 00 97 64 75 70",
      "01 FF 12 34 02 00 00 00 00 01 FF FF FF FF FF FF A1 00 00 05 C1 3F 00 02 AA BB",
      "02 00 00 02",
      "03 00 00 03 77 73 73 3A 2F 2F 61 20 77 73 73 3A 2F 2F 62",
      "04 00 00 04 02 01 05 E9 EF 8F",
      "05 00 00 05",
      "06 02 00 06 22 00 01 00 02 00 00 00 00 01" + kUuid + "18 00 05 D9",
      "07 00 00 07 02 00 00 00 00 01" + kUuid + "FF FF 05 D9",
      "08 00 00 08",
      "09 00 00 09",
      "0A 00 00 0A",
      "0B 00 00 0B",
      "0C 00 00 0C 01 04 07 AA BB",
  };
  LogCapture log;
  for (const std::string& hex : frames) {
    SCOPED_TRACE(hex);
    const auto message = MessageFor(hex);
    const std::vector<uint8_t> frame = Hex(hex);
    ASSERT_TRUE(DecodeAll(*message, hex));
    EXPECT_EQ(Encoded(*message), hex);
    EXPECT_EQ(PeekHeader(frame)->length, message->GetHeaderLength());

    // A step of the coding reports as the message's own Decode or Encode, or as the header's or an option's.
    const std::string own = "QVRBACnetStack::" + message->GetTypeName() + "::";
    const auto expectReporters = [&](const std::string& method, size_t length) {
      std::istringstream lines(log.Take());
      for (std::string line; std::getline(lines, line);) {
        EXPECT_THAT(ReporterOf(line, ""), testing::AnyOf(own + method, "QVRBACnetStack::BACnetSCBVLL::" + method,
                                                         "QVRBACnetStack::BACnetSCBVLL::DecodeBVLLBase",
                                                         "QVRBACnetStack::BACnetSCHeaderOption::" + method))
            << length << ": " << line;
      }
    };
    const size_t headerLength = message->GetHeaderLength();
    for (size_t length = 0; length < frame.size(); ++length) {
      BACnetStackErrorContainer error;
      std::vector<uint8_t> room(length);
      log.Take();
      EXPECT_EQ(message->Encode(room, error), 0u) << length;
      expectReporters("Encode", length);

      // The hub trusts PeekHeader to agree with the decoder on where a header ends.
      const Octets cut = Octets(frame).first(length);
      const auto header = PeekHeader(cut);
      EXPECT_EQ(header && header->length, length >= headerLength) << length;
      const auto other = MessageFor(hex);
      log.Take();
      const size_t decoded = other->Decode(cut, error);
      expectReporters("Decode", length);
      EXPECT_TRUE(length >= headerLength || decoded == 0) << length;
      EXPECT_TRUE(decoded != 0 || Encoded(*other) == Encoded(*MessageFor(hex))) << "not reset at " << length;
    }
  }
}

// Choosing the message and decoding what it carries are steps of the packet's Decode.
TEST(SCMessages, APacketsRefusalsAreLinesOfItsDecode) {
  LogCapture log;
  const std::pair<const char*, const char*> kCases[] = {
      {"0D 00 00 01", "Unknown BVLC function=[13]"},
      {"06 00 00 01 01", "Unable to decode the SC BVLL"},
      {"01 00 00 01 01 20 05", "Unable to decode the rest of the packet"},
  };
  for (const auto& [hex, line] : kCases) {
    BACnetSCPacket packet;
    BACnetStackErrorContainer error;
    EXPECT_EQ(packet.Decode(Hex(hex), error), 0u) << hex;
    EXPECT_EQ(ReporterOf(log.Take(), line), "QVRBACnetStack::BACnetSCPacket::Decode") << hex;
  }
}

// A receiver keeps an Encapsulated-NPDU whose APDU it cannot read, so that it can still relay or answer it.
TEST(SCPacket, DecodesWholeFramesAndKeepsWhatAReceiverMustAnswer) {
  const struct {
    std::string hex;
    bool keep;
    size_t length;
    const char* outcome;
    size_t apduOffset;
    const char* line;
  } cases[] = {
      {"", false, 0, "reject 0", 0, "Invalid parameters"},
      {"0D 00 00 01", false, 0, "error 7/143", 0, "Unknown BVLC function=[13]"},
      {"FF 00 00 01", true, 0, "error 7/143", 0, "Unknown BVLC function=[255]"},
      {"0A 00 00", false, 0, "none", 0, "Unable to decode the SC BVLL"},
      {"0A 00 00 01 AA BB", false, 4, "none", 0, nullptr},
      {"01 00 00 01 01 00 F0 00", false, 0, "none", 0, "Unable to decode the rest of the packet"},
      {"01 00 00 01 01 00 F0 00", true, 8, "none", 6, nullptr},
      {"01 00 00 01 01 80 00", false, 7, "none", 0, nullptr},
  };
  LogCapture log;
  for (const auto& [hex, keep, length, outcome, apduOffset, line] : cases) {
    SCOPED_TRACE(hex + (keep ? " kept" : ""));
    BACnetSCPacket packet;
    packet.SetKeepUndecodedContent(keep);
    BACnetStackErrorContainer error;
    log.Take();
    EXPECT_EQ(packet.Decode(Hex(hex), error), length);
    EXPECT_EQ(Outcome(error), outcome);
    if (length != 0) {
      EXPECT_EQ(packet.GetApduOffset(), apduOffset);
    }
    EXPECT_EQ(packet.HasUndecodedApdu(), keep && length != 0 && apduOffset != 0);
    if (line) {
      EXPECT_THAT(log.Take(), HasSubstr(line));
    }
    if (packet.HasUndecodedApdu()) {
      EXPECT_FALSE(packet.TakeUndecodedApdu(error)) << "no PDU was left to answer";
    }
  }

  BACnetSCPacket accept;
  accept.SetBVLLAndTakeControl(BACnetSCBVLL::BvllFactory(BvlcFunction::connectAccept));
  EXPECT_EQ(Encoded(accept), "abort 0");
  ASSERT_TRUE(DecodeAll(accept, "07 00 00 07 02 00 00 00 00 01" + kUuid + "FF FF 05 D9"));
  const auto clone = accept.Clone();
  EXPECT_EQ(static_cast<BACnetSCPacket&>(*clone).GetBVLL(), nullptr);
}

TEST(SCMessages, RefuseValuesOutOfRange) {
  const struct {
    std::string hex;
    const char* outcome;
    const char* line;
  } cases[] = {
      {"00 00 00 01 06 00 00", "error 7/150", "Result ACK followed by 1 extra octet(s)"},
      {"00 00 00 01 06 02", "none", "Invalid result code=[2]"},
      {"00 00 00 01 06 01 00 00 07 00", "none", "not enough bytes to decode the error parameters"},
      {"04 00 00 01 03 00 05 E9 05 D9", "error 7/80", "Invalid hubConnectionStatus in Advertisement"},
      {"04 00 00 01 00 02 05 E9 05 D9", "error 7/80", "Invalid acceptDirectConnections in Advertisement"},
      {"04 00 00 01 00 00 05 E8 05 D9", "error 7/80", "Invalid maximumBVLCLength in Advertisement"},
      {"04 00 00 01 00 00 05 E9 05 D8", "error 7/80", "Invalid maximumNPDULength in Advertisement"},
      {"07 00 00 01 02 00 00 00 00 01" + kUuid + "18 00 EF 90", "error 7/80", "NPDULength in ConnectAccept"},
      {"06 00 00 01 FF FF FF FF FF FF" + kUuid + "18 00 05 D9", "error 7/80", "Reserved VMAC"},
      {"06 00 00 01 00 00 00 00 00 00" + kUuid + "18 00 05 D9", "error 7/80", "Reserved VMAC"},
      {"0A 02 00 01 81", "none", "Failed to decode a destination option"},
      {"01 01 00 01 21 00 02 AA", "none", "bytes=[1] is smaller than the expected headerLength=[2]"},
  };
  LogCapture log;
  for (const auto& [hex, outcome, line] : cases) {
    EXPECT_EQ(DecodeFailure(*MessageFor(hex), hex), outcome) << hex;
    EXPECT_THAT(log.Take(), HasSubstr(line)) << hex;
  }
  EXPECT_EQ(MessageFor("0D"), nullptr);
}

TEST(SCMessages, AnOptionListHoldsAtMost4192Options) {
  const auto withOptions = [](size_t count) {
    return "0A 02 00 01 " + ToHex(std::vector<uint8_t>(count - 1, 0x81)) + " 01";
  };
  LogCapture log;
  BACnetSCHeartbeatRequest message;
  EXPECT_TRUE(DecodeAll(message, withOptions(4192)));
  EXPECT_FALSE(DecodeAll(message, withOptions(4193)));
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: More than 4192 destination options in one list"));
}

TEST(SCMessages, ChangingOptionsKeepsTheListsLinked) {
  BACnetSCEncapsulatedNPDU message;
  ASSERT_TRUE(DecodeAll(message, "01 03 00 01 05 83 81 03"));
  message.SetHelloCapabilities(1);
  message.SetHelloCapabilities(7);
  EXPECT_EQ(Encoded(message), "01 03 00 01 85 22 00 01 07 83 81 03");
  EXPECT_EQ(message.RemoveDataOptionsOfType(3), 2u);
  message.AddDataOption(BACnetSCHeaderOption(0xC4));
  EXPECT_EQ(message.RemoveDestinationOptionsOfType(2), 1u);
  EXPECT_EQ(Encoded(message), "01 03 00 01 05 81 44");
  message.RemoveDestinationOptionsOfType(5);
  EXPECT_EQ(Encoded(message), "01 01 00 01 81 44");
  EXPECT_THAT(Rendered(message), HasSubstr("BACnetSCEncapsulatedNPDU"));
}

TEST(SCMessages, ARefusedSetAllChangesNothing) {
  LogCapture log;
  BACnetSCConnectAccept accept;
  const std::string fresh = Encoded(accept);
  EXPECT_FALSE(accept.SetAll({.vmac = {2}, .maximums = {1600, 1000}}));
  EXPECT_FALSE(accept.SetAll({.vmac = kBroadcastVmac, .maximums = {1600, 1497}}));
  EXPECT_EQ(Encoded(accept), fresh);

  BACnetSCAdvertisement advertisement;
  EXPECT_FALSE(advertisement.SetAll(SCHubConnectorState::connectedToPrimary, true, {1600, 1000}));
  EXPECT_EQ(Encoded(advertisement), "04 00 00 00 00 00 FF FF 05 D9");
}

// Each failed allocation leaves the message as it was, options and all, or set whole.
TEST(SCMessages, SetAllIsWholeOrNothingWhenMemoryRunsOut) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  LogCapture log;
  const auto sweep = [](auto message, auto set) {
    message.AddDataOption(BACnetSCHeaderOption(0x05));
    const std::string before = Encoded(message);
    std::string whole;
    for (size_t nth = 1;; ++nth) {
      auto copy = message;
      FailingAllocator::FailAt(nth);
      bool isSet = false;
      try {
        isSet = set(copy);
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "std::bad_alloc left SetAll at allocation " << nth;
      }
      const bool hasFailed = FailingAllocator::StopFailing();
      if (!hasFailed) {
        whole = Encoded(copy);
        break;
      }
      EXPECT_EQ(Encoded(copy), isSet ? std::string() : before) << "allocation " << nth;
    }
    EXPECT_NE(whole, before);
  };
  sweep(BACnetSCConnectRequest(), [](BACnetSCConnectRequest& request) {
    return request.SetAll({.vmac = {2, 0, 0, 0, 0, 7}, .maximums = {1600, 1497}, .helloCapabilities = 1});
  });
  sweep(BACnetSCAdvertisement(), [](BACnetSCAdvertisement& advertisement) {
    return advertisement.SetAll(SCHubConnectorState::connectedToPrimary, true, {1600, 1497});
  });
}

TEST(SCMessages, TextFromAPeerIsCleaned) {
  LogCapture log;
  BACnetSCAddressResolutionACK uris;
  ASSERT_TRUE(DecodeAll(uris, "03 00 00 01" + ToHex(AsOctets(" wss://a  wss://\tb wss://\xFF wss://c "))));
  EXPECT_EQ(Encoded(uris), "03 00 00 01 " + ToHex(AsOctets("wss://a wss://c")));
  EXPECT_EQ(ReporterOf(log.Take(), "Dropping"), "QVRBACnetStack::BACnetSCAddressResolutionACK::Decode");

  BACnetSCBVLCResult nak;
  ASSERT_TRUE(DecodeAll(nak, "00 00 00 01 06 01 00 00 07 00 97 61 FF"));
  EXPECT_EQ(nak.GetErrorDetails(), "a\uFFFD");
}

TEST(SCMessages, UrisAreAddedUntilOneDoesNotFit) {
  const std::vector<std::string> uris{"wss://a", "", "wss://b c", "wss://long", "w"};
  EXPECT_EQ(BACnetSCAddressResolutionACK().AddWebsocketUris(uris, 4 + 7 + 1 + 10), 2u);
  EXPECT_EQ(BACnetSCAddressResolutionACK().AddWebsocketUris(uris, 4 + 7 + 1 + 9), 1u);
}

TEST(SCCommon, RandomVmacsAreRandom48AndDiffer) {
  const BACnetSCUuid uuid{1};
  std::set<BACnetSCVmac> drawn;
  for (int draw = 0; draw < 64; ++draw) drawn.insert(BACnetSCCommon::GenerateRandomVMAC(draw % 2 ? &uuid : nullptr));
  EXPECT_EQ(drawn.size(), 64u);
  for (const BACnetSCVmac& vmac : drawn) EXPECT_EQ(vmac[0] & 0x0F, 2);
}

// Each process draws from an engine of its own: two that memory failed while seeding must not draw alike, as two
// engines that were never seeded would.
TEST(SCCommon, RandomVmacsDifferAfterMemoryRanOutWhileSeeding) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  // A thread's engine is seeded on its first draw: each draw here is a fresh thread's second.
  const auto secondDraw = [](auto draw) {
    decltype(draw()) second{};
    std::thread([&] {
      FailingAllocator::FailAt(1);
      try {
        draw();
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "std::bad_alloc left the draw";
      }
      FailingAllocator::StopFailing();
      second = draw();
    }).join();
    return second;
  };
  const auto scVmac = [] { return BACnetSCCommon::GenerateRandomVMAC(nullptr); };
  EXPECT_NE(secondDraw(scVmac), secondDraw(scVmac));
  const auto ipv6Vmac = [] { return DrawRandomInstanceVmac(std::nullopt, std::nullopt); };
  EXPECT_NE(secondDraw(ipv6Vmac), secondDraw(ipv6Vmac));
}

TEST(SCCommon, ParsesTheAuthorityOfAUri) {
  const auto parsed = [](std::string_view uri) -> std::string {
    const auto authority = BACnetSCHubConnectorHelpers::ParseWebsocketUriAuthority(uri);
    if (!authority) return "refused";
    return std::string(authority->host) + " " + (authority->port ? std::to_string(*authority->port) : "-");
  };
  EXPECT_EQ(parsed("wss://hub.example:4443/a:b@c"), "hub.example 4443");
  EXPECT_EQ(parsed("wss://user:secret@hub:;0123456789AB"), "hub -");
  EXPECT_EQ(parsed("wss://[::1]:65535"), "::1 65535");
  for (const char* uri : {"", "wss://", "wss://:1", "wss://[]", "wss://[::1", "wss://[::1]1", "wss://h:65536",
                          "wss://h:1a", "wss://h:000001", "wss://h:-1"}) {
    EXPECT_EQ(parsed(uri), "refused") << uri;
  }
}

TEST(SCNodeSettings, RefusesOrClampsWhatIsOutOfRange) {
  LogCapture log;
  BACnetSCNodeSettings settings;
  EXPECT_TRUE(settings.SetMaximumBVLCLength(7000));
  EXPECT_FALSE(settings.SetMaximumBVLCLength(1599));
  EXPECT_TRUE(settings.SetMaximumNPDULength(6200));
  EXPECT_FALSE(settings.SetMaximumNPDULength(61328));
  EXPECT_EQ(settings.GetMaximumLengths().bvlc, 6144);
  EXPECT_EQ(settings.GetMaximumLengths().npdu, 6128);
  EXPECT_TRUE(settings.SetHeartbeatTimeout(3));
  log.Take();
  EXPECT_FALSE(settings.SetHeartbeatTimeout(65536 + 10));
  EXPECT_EQ(settings.GetHeartbeatTimeout(), 3);
  // The settings are the hub connector's, and are refused as its setters.
  EXPECT_THAT(log.Take(),
              testing::HasSubstr("::QVRBACnetStack::BACnetSCHubConnector::SetHeartbeatTimeout() in file: "));
}

TEST(FailedConnectionLog, KeepsTheNewestFailureOfEachOfTheLastTenPeers) {
  FailedConnectionLog failures;
  const auto& records = failures.GetFailedConnectionRequests();
  failures.RecordFailedHubConnection("wss://[::1]:1", {}, {}, 1);
  failures.RecordFailedAcceptedConnection("", std::nullopt, {}, 2);
  failures.RecordFailedAcceptedConnection("", std::nullopt, {}, 3);
  failures.RecordFailedHubConnection("wss://[::1]/other", {}, {}, 4);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records.back().peerHost, "::1");
  EXPECT_EQ(records.back().peerPort, 443);
  EXPECT_FALSE(records.back().peerVmac);

  for (uint8_t attempt = 0; attempt < 16; ++attempt) {
    const SCNodeDescription peer{.vmac = {2, static_cast<uint8_t>(attempt / 2)}};
    failures.RecordFailedAcceptedConnection("socket" + std::to_string(attempt), peer, {}, 10 + attempt);
  }
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(records.front().time, 3u);
  EXPECT_EQ(records.back().time, 25u);
}

}  // namespace

}  // namespace QVRBACnetStack
