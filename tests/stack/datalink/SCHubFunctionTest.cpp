/*
 * Drives the hub side of a BACnet/SC data link through a fake host and checks the frames, closes,
 * listens and log lines that come out. The fixture starts a hub and admits clients 1 to 3, so a
 * test begins with three peers in a table that has room for four. Frames go in as hex text; the
 * resulting events come back as one string, "client: frame" or "close client", joined by " | ".
 * Time moves when a test changes the fake clock, and taking events or log lines empties them, so
 * the order of statements inside a test matters.
 */
#include <gmock/gmock.h>

#include <set>
#include <sstream>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"
#include "support/FakeScHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

const std::string kAll = "FF FF FF FF FF FF";
const std::string kHub = FakeScHost::kOwnVmac;
const std::string kA = FakeScHost::Vmac(1);
const std::string kB = FakeScHost::Vmac(2);
// Connect-Accept under message ID 1234, with control 02 for the Hello option "22 00 01 00". After
// the hub's VMAC and UUID come the two lengths it accepts: 18 00 is 6144 octets for a whole
// message and 05 D9 is 1497 for an NPDU.
const std::string kAccept = "07 02 12 34 22 00 01 00 " + kHub + " " + FakeScHost::kOwnUuid + " 18 00 05 D9";
// An NPDU with an acknowledgement that nobody waits for.
const std::string kNpdu = " 01 00 20 05 0F";

// From the function on; `error` is the marker, the class and the code.
std::string Nak(const std::string& function, const std::string& error, std::string_view details) {
  // The 01 behind the function is the result code for a NAK. The caller supplies what precedes the
  // function: the BVLC-Result header, with an address where the answer carries one.
  return function + " 01 " + error + " " + ToHex(AsOctets(details));
}

const std::string kDuplicateNak = "00 00 12 34 " + Nak("06", "00 00 07 00 97", "Hub function duplicate VMAC");

class SCHubFunction : public testing::Test, public FakeScHost {
 protected:
  SCHubFunction() {
    // Message IDs that the hub itself assigns start at 0001 after this setup, since the accepts
    // reuse the ID of the request. Tests rely on that when they spell out whole frames.
    StartHub();
    for (unsigned client = 1; client <= 3; ++client) EXPECT_EQ(Join(client), std::to_string(client) + ": " + kAccept);
    // Drops the lines of the setup, so that a test's first look at the log sees what the test
    // itself caused.
    log.Take();
  }

  const std::vector<SCConnectionRecord>& History() { return Link().GetHubFunction().GetHistory().GetRecords(); }
  const std::vector<SCFailedConnection>& Failures() {
    return Link().GetHubConnector().GetFailedConnectionLog().GetFailedConnectionRequests();
  }
  // The result tells whether the status concerned a connection that the stack still knows: it is
  // false for one that the hub has already given up.
  bool Report(unsigned client, BACnetSCWebsocketStatus status, uint32_t closeCode = 0) {
    return stack.SetBACnetSCWebSocketStatus(Connection(client), static_cast<uint8_t>(status), closeCode);
  }
  // Its own request, to the node or nodes that `connectionString` names.
  std::string Send(const std::string& connectionString) {
    // The packet is built with message ID 0000, but the frames that leave carry 0001, 0002 and so
    // on, because the link numbers its own messages when it sends them.
    BACnetNetworkParameters parameters;
    parameters.SetClientNetworkParameters(AsOctets(connectionString), DataLinkType::sc, false, kLocalNetwork, {});
    BACnetSCPacket packet;
    BACnetStackErrorContainer error;
    packet.Decode(Hex("01 00 00 00 01 80 12"), error);
    return Link().ProcessOutgoingPacket(nullptr, parameters, packet) ? TakeEvents() : "refused";
  }

  // The hub function's lines name the operations that it is asked to do, never one of their steps.
  static void ExpectOperationsOnly(const std::string& lines) {
    constexpr std::string_view kClass = "QVRBACnetStack::BACnetSCHubFunctionManager::";
    constexpr std::string_view kLink = "QVRBACnetStack::BACnetDataLinkSC::";
    // The transparent comparator lets the lookup below take a string_view without building a
    // string.
    static const std::set<std::string, std::less<>> kOperations = {"ProcessIncomingPacket",
                                                                   "ProcessWebsocketStatus",
                                                                   "ExpireConnectWaitTimers",
                                                                   "DropAllPeers",
                                                                   "UpsertPeer",
                                                                   "RemovePeer",
                                                                   "TrackConnectionAwaitingRequest",
                                                                   "RelayEncapsulatedPacket",
                                                                   "ForwardBvlcForAnotherNode",
                                                                   "SendForwardedPacket",
                                                                   "SendControlMessage",
                                                                   "SendDisconnectRequestBeforeClosing"};
    std::istringstream stream(lines);
    for (std::string line; std::getline(stream, line);) {
      // Lines that name no reporter carry nothing to check and are passed over.
      const std::string reporter = ReporterOf(line, "");
      if (reporter.empty()) continue;
      // A step that the data link does for the hub function, such as sending a control message or delivering an
      // NPDU locally, reports under the operation too. Lines of the messages' own decoders name those.
      if (!reporter.starts_with(kClass) && !reporter.starts_with(kLink)) continue;
      // A line reported by the data link class gets past the filter above and then fails here,
      // which is how a step that reports under its own name is caught.
      EXPECT_TRUE(reporter.starts_with(kClass) &&
                  kOperations.contains(std::string_view(reporter).substr(kClass.size())))
          << line;
    }
  }

  LogCapture log;
};

TEST_F(SCHubFunction, AnswersAPeerUntilItDisconnects) {
  // A second Connect-Request over a connection that is already admitted gets no answer and does
  // not end the connection, as the following exchanges show.
  EXPECT_EQ(Join(1), "");
  EXPECT_EQ(From(1, "0A 00 00 07"), "1: 0B 00 00 07");
  // An Advertisement is a new message and not a reply by ID: it bears the hub's own count, 0001,
  // and not the 0009 of the solicitation. A solicitation addressed to the hub's VMAC is answered
  // with that VMAC as origin and the next ID, 0002.
  EXPECT_EQ(From(1, "05 00 00 09"), "1: 04 00 00 01 00 00 18 00 05 D9");
  EXPECT_EQ(From(1, "05 04 00 09" + kHub), "1: 04 08 00 02 " + kHub + " 00 00 18 00 05 D9");
  EXPECT_EQ(From(1, "02 00 00 03"),
            "1: 00 00 00 03 " + Nak("02", "00 00 07 00 2D", "Direct connections are not accepted by this node"));
  ASSERT_TRUE(Link().AddDirectConnectAcceptUri("wss://d") && Link().SetDirectConnectConfig(false, true));
  EXPECT_EQ(From(1, "02 00 00 03"), "1: 03 00 00 03 77 73 73 3A 2F 2F 64 | listen wss://d");

  EXPECT_EQ(From(1, "08 00 00 08"), "1: 09 00 00 08 | close 1");
  // After the disconnect, client 1 gets no answer even to a heartbeat, and a frame for its former
  // VMAC finds no peer.
  EXPECT_EQ(From(1, "0A 00 00 07"), "");
  EXPECT_EQ(From(2, "01 04 00 01" + kA + kNpdu), "");

  // A peer that closes its end right behind its Disconnect-Request leaves all the same, as an ordinary leave.
  EXPECT_EQ(Join(3), "");
  // From here on, sends to client 3 fail, so its Disconnect-ACK cannot go out. The close must come
  // regardless, and without an error in the log.
  brokenSockets.insert(Connection(3));
  log.Take();
  EXPECT_EQ(From(3, "08 00 00 09"), "close 3");
  EXPECT_THAT(log.Take(), Not(HasSubstr("Error: ")));
  EXPECT_EQ(From(3, "0A 00 00 0A"), "");
}

TEST_F(SCHubFunction, RefusesClashingNodesAndThoseItHasNoRoomFor) {
  // Each request clashes in one respect: A's VMAC, A's UUID under B's VMAC, the hub's VMAC, then
  // the hub's UUID. A clash in either identifier is enough to refuse.
  EXPECT_EQ(From(5, ConnectRequest(kA, Uuid(5))), "5: " + kDuplicateNak + " | close 5");
  EXPECT_EQ(From(5, ConnectRequest(kB, Uuid(1))), "5: " + kDuplicateNak + " | close 5");
  EXPECT_EQ(From(5, ConnectRequest(kHub, Uuid(5))), "5: " + kDuplicateNak + " | close 5");
  EXPECT_EQ(From(5, ConnectRequest(Vmac(5), kOwnUuid)), "5: " + kDuplicateNak + " | close 5");
  // Every peer has been told both.
  EXPECT_EQ(From(5, ConnectRequest(kHub, kOwnUuid)), "5: " + kDuplicateNak + " | close 5");

  EXPECT_EQ(Join(4), "4: " + kAccept);
  // Client 4 took the fourth and last place, so a node with an unused VMAC and UUID is refused for
  // lack of room, with another error class and code than a duplicate.
  EXPECT_EQ(Join(6), "6: 00 00 12 34 " + Nak("06", "00 00 03 00 13", "Hub function peer table full") + " | close 6");
  // Five duplicates and one full table make six records, the newest at the back.
  ASSERT_EQ(Failures().size(), 6u);
  EXPECT_EQ(ToHex(*Failures().back().peerVmac), Vmac(6));
  EXPECT_EQ(Failures().back().time, now);
  // 20 seconds is past the wait for a Connect-Request, so a refused connection that was still
  // being timed would show up here as a second close.
  Advance(20);
  EXPECT_EQ(TakeEvents(), "");
  ExpectOperationsOnly(log.Take());
}

// A refusal whose NAK cannot be made for want of memory says so under the hub function, in the refusal's own words.
TEST(SCHubFunctionOutOfMemory, ARefusalNamesTheConnectRequestNak) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail";
  LogCapture log;
  std::set<std::string> reporters;
  // Try number nth lets the nth allocation fail, which moves the failure through the whole
  // handling of the request, one allocation at a time.
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    FakeScHost hub;  // each try from the same state
    hub.StartHub();
    // The hub's own VMAC guarantees a refusal. The request is built before the failure is armed,
    // so its allocations do not count.
    const std::string request = FakeScHost::ConnectRequest(kHub, FakeScHost::Uuid(5));
    log.Take();
    FailingAllocator::FailAt(nth);
    try {
      hub.From(5, request);
    } catch (const std::bad_alloc&) {
      // the fake host's own callbacks allocate too
    }
    // False means that the request needed fewer than nth allocations, so each of them has had its
    // turn and the loop can end. The limit of 300 stops a loop in which that never happens.
    const bool hasFailed = FailingAllocator::StopFailing();
    const std::string lines = log.Take();
    EXPECT_THAT(lines, testing::Not(HasSubstr("BVLC-Result NAK")));
    if (const std::string reporter = ReporterOf(lines, "Out of memory when creating ConnectRequest NAK");
        !reporter.empty()) {
      reporters.insert(reporter);
    }
    if (!hasFailed) break;
    ASSERT_LT(nth, 300u);
  }
  // An exact match on the set proves two things: at least one try did hit the creation of the NAK,
  // and no try reported it under another name.
  EXPECT_THAT(reporters, ElementsAre("QVRBACnetStack::BACnetSCHubFunctionManager::ProcessIncomingPacket"));
}

TEST_F(SCHubFunction, ANodeThatComesBackTakesOverEvenInAFullTable) {
  // Fills the fourth place, so that the next request can succeed only by replacing a peer.
  Join(4);
  // Client 9 brings a new VMAC but the UUID of client 1, which marks it as the same node. The old
  // connection gets a Disconnect-Request and is closed before the new one is accepted.
  EXPECT_EQ(From(9, ConnectRequest(Vmac(9), Uuid(1))), "1: 08 00 00 01 | close 1 | 9: " + kAccept);
  // A takeover is not recorded as a departure. The old VMAC stops being a destination at once, and
  // a late report about the old connection is turned down.
  EXPECT_THAT(History(), IsEmpty());
  EXPECT_EQ(From(2, "01 04 00 01" + kA + kNpdu), "");
  EXPECT_EQ(From(2, "01 04 00 01" + Vmac(9) + kNpdu), "9: 01 08 00 01 " + kB + kNpdu);
  EXPECT_FALSE(Report(1, BACnetSCWebsocketStatus::closed));
}

TEST_F(SCHubFunction, RelaysByDestinationAndNamesTheSender) {
  // In a unicast the hub replaces the destination by the sender's VMAC, so control 04 becomes 08.
  // Message ID, options and payload pass unchanged.
  const std::string toB = "2: 01 08 00 07 " + kA;
  // A broadcast keeps its destination and gains the origin, so control 04 becomes 0C. The sender
  // does not get its own broadcast back.
  const std::string broadcast = ": 01 0C 00 07 " + kA + " " + kAll + kNpdu;
  // The hub does not judge what it relays: unknown PDU types, network messages and options marked
  // Must Understand go through. The last five rows yield nothing and no NAK: an unknown
  // destination, the sender itself, and frames whose origin is another node's VMAC. An origin
  // equal to the sender's own VMAC is accepted.
  const std::pair<std::string, std::string> cases[] = {
      {"01 04 00 07" + kB + kNpdu, toB + kNpdu},
      {"01 0C 00 07" + kA + kB + kNpdu, toB + kNpdu},
      {"01 07 00 07" + kB + "45 41" + kNpdu, "2: 01 0B 00 07 " + kA + " 45 41" + kNpdu},
      {"01 04 00 07" + kB + "01 00 F0", toB + " 01 00 F0"},  // no such PDU type
      {"01 04 00 07" + kB + "01 80 0A", toB + " 01 80 0A"},  // no such network message
      {"02 04 00 07" + kB, "2: 02 08 00 07 " + kA},
      {"00 04 00 07" + kB + "02 00", "2: 00 08 00 07 " + kA + " 02 00"},
      {"0C 04 00 07" + kB + "01 04 07", "2: 0C 08 00 07 " + kA + " 01 04 07"},
      {"01 04 00 07" + kAll + kNpdu, "2" + broadcast + " | 3" + broadcast},
      {"01 0C 00 07" + kA + kAll + kNpdu, "2" + broadcast + " | 3" + broadcast},
      {"01 04 00 07" + Vmac(7) + kNpdu, ""},
      {"01 04 00 07" + kA + kNpdu, ""},
      {"01 0C 00 07" + Vmac(3) + kB + kNpdu, ""},
      {"01 0C 00 07" + Vmac(3) + kAll + kNpdu, ""},
      {"05 0C 00 07" + Vmac(3) + kB, ""},
  };
  for (const auto& [frame, events] : cases) EXPECT_EQ(From(1, frame), events) << frame;
  EXPECT_EQ(From(8, "01 04 00 07" + kB + kNpdu), "") << "from a connection that was never admitted";
}

TEST_F(SCHubFunction, APeerThatCannotTakeABroadcastHoldsUpNoOther) {
  Join(4);
  brokenSockets.insert(Connection(2));
  // Client 3 lowers its limits by an Advertisement: 05 E9 is 1513 octets for a message and 05 D9
  // is 1497 for an NPDU.
  EXPECT_EQ(From(3, "04 00 00 01 01 00 05 E9 05 D9"), "");
  // 1497 octets of NPDU, which the sender's VMAC and an option take past the 1513 that client 3 now accepts.
  const std::string npdu = "01 00 20 05 0F" + ToHex(std::vector<uint8_t>(1492));
  // Forwarded, this takes 4 octets of header, 6 of origin, 6 of destination, 1 of option and 1497
  // of NPDU: 1514, one too many for client 3. Client 2 is broken, so client 4 alone receives it.
  const std::string events = From(1, "01 05 00 07" + kAll + "41" + npdu);
  EXPECT_THAT(events, StartsWith("4: 01 0D 00 07"));
  EXPECT_THAT(log.Take(), testing::AllOf(HasSubstr("[1514] octets over a hub function connection"),
                                         HasSubstr("1 forward(s) failed (of 4 accepted connections)")));
  // The same NPDU as a unicast without the option takes 4 + 6 + 1497 = 1507 octets and fits. One
  // more octet is dropped although 1508 would fit the message limit, because the NPDU limit of
  // 1497 applies separately.
  EXPECT_THAT(From(1, "01 04 00 07" + Vmac(3) + npdu), StartsWith("3: "));
  EXPECT_EQ(From(1, "01 04 00 07" + Vmac(3) + npdu + "00"), "");

  // The answer that the broken connection cannot take is the hub function's to send, whoever asked for it.
  log.Take();
  From(2, "0A 00 00 07");
  const std::string lines = log.Take();
  EXPECT_EQ(ReporterOf(lines, "Failed to send the hub function control message"),
            "QVRBACnetStack::BACnetSCHubFunctionManager::SendControlMessage");
  ExpectOperationsOnly(lines);
}

TEST_F(SCHubFunction, RefusesBadFramesButNeverAnswersABroadcastOrAResponse) {
  const std::string header = "1: 00 00 00 07 ";
  const std::string truncated = Nak("01", "00 00 07 00 93", "Message is truncated or malformed");
  // Checks rank as follows: a frame too short for a message ID, a broadcast and a response get
  // silence, anything else a NAK under its own ID. Where an option is to blame, the NAK names its
  // marker: in "85 46" the first may be ignored and the second, with the Must Understand bit 40,
  // gives 46. Without that bit a Hello on a heartbeat is ignored and the ACK comes. The last row
  // is 4 + 6140 = 6144 octets, exactly the length that the hub announces.
  const std::pair<std::string, std::string> cases[] = {
      {"0A 00 00", ""},
      {"0D 08 00 07" + kA, "1: 00 04 00 07 " + kA + " " + Nak("0D", "00 00 07 00 8F", "Unknown BVLC function")},
      {"01 04 00 07" + kB, header + Nak("01", "00 00 07 00 95", "Required payload is missing")},
      {"01 04 00 07" + kB + "02 00 20 05 0F", header + truncated},
      {"01 05 00 07" + kB + "21 00 09 01 00", header + truncated},
      {"01 05 00 07" + kB + ToHex(std::vector<uint8_t>(4192, 0x81)) + "01" + kNpdu, header + truncated},
      {"04 00 00 07 00 00 05 E9 03 E8", header + Nak("04", "00 00 07 00 50", "A payload parameter is out of range")},
      {"01 14 00 07" + kB + kNpdu, header + Nak("01", "00 00 07 00 50", "Reserved control flags shall be zero")},
      {"0A 04 00 07" + kHub,
       "1: 00 08 00 07 " + kHub + " " +
           Nak("0A", "00 00 07 00 50", "Originating/Destination Virtual Address shall be absent for this function")},
      {"0A 01 00 07 01", header + Nak("0A", "00 00 07 00 50", "Data Options shall be absent for this function")},
      {"08 00 00 07 00", header + Nak("08", "00 00 07 00 96", "Unexpected trailing data")},
      {"0A 02 00 07 62 00 01 00",
       header + Nak("0A", "62 00 07 00 92", "Hello destination option is not supported on this BVLC message")},
      {"0A 02 00 07 85 46",
       header + Nak("0A", "46 00 07 00 92", "Unsupported destination option with Must Understand set")},
      {"0A 02 00 07 22 00 01 00", "1: 0B 00 00 07"},
      {"01 14 00 07" + kAll + kNpdu, ""},
      {"01 04 00 07" + kAll + "02", ""},
      {"0B 10 00 07", ""},
      {"0B 02 00 07 46", ""},
      {"00 00 00 07 06", ""},
      {"0A 00 00 07" + ToHex(std::vector<uint8_t>(6140)),
       header + Nak("0A", "00 00 07 00 96", "Unexpected trailing data")},
  };
  for (const auto& [frame, events] : cases) EXPECT_EQ(From(1, frame), events) << frame.substr(0, 60);
  // A bad frame costs an admitted peer nothing but the NAK.
  EXPECT_EQ(Link().GetHubFunction().GetPeers().size(), 3u);
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("Unsupported destination option with Must Understand set (headerMarker=[0x46])"));
  ExpectOperationsOnly(lines);
}

TEST_F(SCHubFunction, AConnectRequestNeedsItsHelloUnlessTheOperatorAllowsOtherwise) {
  const std::string node = Vmac(4) + Uuid(4) + "18 00 05 D9";
  log.Take();
  EXPECT_EQ(From(4, "06 00 00 07" + node),
            "4: 00 00 00 07 " + Nak("06", "00 00 07 00 07", "Connect messages require the Hello destination option") +
                " | close 4");
  // The failed connection request log keeps it, and the host tells of the NAK: a line of the stack would be a second.
  EXPECT_THAT(log.Take(), Not(HasSubstr("Error: ")));
  // The Hello is present here but declares two octets of data, so the NAK carries its marker 22.
  // The next request has no payload at all, and hence no VMAC to record.
  EXPECT_THAT(From(4, "06 02 00 07 22 00 02 00 00" + node), StartsWith("4: 00 00 00 07 06 01 22 00 07 00 91"));
  EXPECT_THAT(From(4, "06 00 00 07"), StartsWith("4: 00 00 00 07 06 01 00 00 07 00 95"));
  // Three refusals leave two records. The front one holds the error of the second request, so a
  // later refusal of the same node takes the place of its earlier one.
  ASSERT_EQ(Failures().size(), 2u);
  EXPECT_EQ(Failures().front().error.errorCode, ErrorCode::headerEncodingError);
  EXPECT_FALSE(Failures().back().peerVmac);

  stack.SetBACnetSCCompatibilityFlags(6);
  // The request that was refused first is now admitted, and the Connect-Accept leaves out the
  // Hello as well: its control is 00 where it is otherwise 02.
  EXPECT_EQ(From(4, "06 00 00 07" + node), "4: 07 00 00 07 " + kHub + " " + kOwnUuid + " 18 00 05 D9");
}

TEST_F(SCHubFunction, ClosesAConnectionOnceItsConnectRequestIsRefused) {
  const std::string node = Vmac(4) + Uuid(4) + "18 00 05 D9";
  const std::string hello = " 22 00 01 00 ";
  const std::string header = "00 00 12 34 ";
  const struct {
    std::string frame;
    // Differs from the plain header in the one case whose request names an origin: the NAK is then
    // addressed to that VMAC, with control 04.
    std::string nakHeader;
    const char* error;  // the marker, the class and the code
    const char* details;
  } kCases[] = {
      {"06 12 12 34" + hello + node, header, "00 00 07 00 50", "Reserved control flags shall be zero"},
      {"06 0A 12 34 " + Vmac(9) + hello + node, "00 04 12 34 " + Vmac(9) + " ", "00 00 07 00 50",
       "Originating/Destination Virtual Address shall be absent for this function"},
      {"06 03 12 34 01" + hello + node, header, "00 00 07 00 50", "Data Options shall be absent for this function"},
      {ConnectRequest(Vmac(4), Uuid(4)) + " 00", header, "00 00 07 00 96", "Unexpected trailing data"},
      {"06 02 12 34" + hello + Vmac(4), header, "00 00 07 00 93", "Message is truncated or malformed"},
      {"06 00 12 34 " + node, header, "00 00 07 00 07", "Connect messages require the Hello destination option"},
  };
  for (const auto& [frame, nakHeader, error, details] : kCases) {
    EXPECT_EQ(From(4, frame), "4: " + nakHeader + Nak("06", error, details) + " | close 4") << frame;
    // The reason given to the node and the reason kept in the failed connection log must be the
    // same.
    EXPECT_EQ(Failures().back().error.details, details);
  }
  Advance(20);
  EXPECT_EQ(TakeEvents(), "") << "no connection is left waiting";

  // One that is admitted already stays.
  EXPECT_EQ(From(1, "06 12 12 34" + hello + Vmac(1) + Uuid(1) + "18 00 05 D9"),
            "1: " + header + Nak("06", "00 00 07 00 50", "Reserved control flags shall be zero"));
  EXPECT_EQ(Link().GetHubFunction().GetPeers().size(), 3u);
}

TEST_F(SCHubFunction, ClosesAConnectionThatSendsNoConnectRequestInTime) {
  // Any first frame makes the hub aware of a connection and starts its wait. A heartbeat gets no
  // answer before admission.
  From(4, "0A 00 00 07");
  From(5, "0A 00 00 07");
  Advance(10);
  // At exactly 10 seconds the connection is still open. This second heartbeat does not extend the
  // wait, so one second later client 5 is closed, while client 4, admitted in time, stays.
  EXPECT_EQ(From(5, "0A 00 00 07"), "");
  EXPECT_EQ(Join(4), "4: " + kAccept);
  Advance(1);
  EXPECT_EQ(TakeEvents(), "close 5");

  From(6, "0A 00 00 07");
  // Setting the clock back by 1000 seconds must not postpone the close by as much: it still comes
  // within the next 12.
  now -= 1000;
  Advance(12);
  EXPECT_EQ(TakeEvents(), "close 6");
}

// A host that reports its calls gets ticks that relay without the timed steps, until their second turns. A busy hub
// has no other ticks.
TEST_F(SCHubFunction, ClosesItInTimeWhileOnlyRelaying) {
  stack.NoteHostCall();
  From(4, "0A 00 00 07");
  now += 10;
  // At 10 seconds the wait has not yet run out, so this tick shows the relay alone. The tick at 11
  // seconds relays first and closes afterwards.
  EXPECT_EQ(TickWith(1, "01 04 00 07" + kB + kNpdu), "2: 01 08 00 07 " + kA + kNpdu);
  now += 1;
  EXPECT_EQ(TickWith(1, "01 04 00 08" + kB + kNpdu), "2: 01 08 00 08 " + kA + kNpdu + " | close 4");
}

// The client table ends one request at a time, so the ticks after the first one that finds it due go on with the
// rest, and a millisecond clock makes every tick's time count.
TEST_F(SCHubFunction, EndsItsOwnRequestsInTimeWhileOnlyRelaying) {
  stack.NoteHostCall();
  std::string ended;
  // Collects the invoke IDs in the order in which the requests time out.
  callbacks.HookTimeout = [&](uint8_t invokeId, const PeerFields&) { ended += std::to_string(invokeId) + " "; };
  const std::string peer = Connection(3);
  // Puts the request straight into the client table, stamped with the present time, so that no
  // frame is sent. The timeout is in milliseconds.
  const auto send = [&](uint8_t invokeId, uint32_t timeout) {
    const SentConfirmedRequestKey key{invokeId, {AsOctets(peer), DataLinkType::sc, kLocalNetwork, {}}};
    stack.GetDatabase().GetSentConfirmedRequests().InsertRequest(key, Hex("01 04 00 05 01 0C"), {timeout, 0},
                                                                 Instant::Now(callbacks), kScPort);
  };
  const auto relay = [&](int ticks) {
    while (ticks-- > 0) TickWith(1, "01 04 00 07" + kB + kNpdu);
  };

  for (const uint8_t invokeId : {1, 2, 3}) send(invokeId, 1000);
  relay(1);
  now += 1;
  // The three requests fall due together, and with one ended per tick it takes these three ticks
  // to end them.
  relay(3);
  EXPECT_EQ(ended, "1 2 3 ");

  // Continues from the same moment at a finer step. The clock is installed before the request is
  // stored, because the stored time is read from it: 250 milliseconds then exceed the timeout of
  // 200 without a whole second passing.
  uint64_t millisecond = now * 1000;
  callbacks.CallbackGetSystemTimeMilliseconds = [&] { return millisecond; };
  ended.clear();
  send(4, 200);
  relay(1);
  millisecond += 250;
  relay(1);
  EXPECT_EQ(ended, "4 ");
}

TEST_F(SCHubFunction, RemembersTheLastEightPeersThatLeft) {
  const uint64_t revision = Link().GetStatusRevision();
  // Reporting an admitted peer as connected is accepted but leaves no record, hence two records
  // after three reports.
  EXPECT_TRUE(Report(1, BACnetSCWebsocketStatus::connected));
  EXPECT_TRUE(Report(2, BACnetSCWebsocketStatus::closed));
  EXPECT_TRUE(Report(3, BACnetSCWebsocketStatus::closedWithError, 1011));
  EXPECT_NE(Link().GetStatusRevision(), revision);
  ASSERT_EQ(History().size(), 2u);
  EXPECT_EQ(History()[0].state, SCConnectionState::notConnected);
  EXPECT_EQ(History()[1].state, SCConnectionState::disconnectedWithErrors);
  EXPECT_EQ(History()[1].error->errorCode, ErrorCode::websocketRequestUnavailable);
  EXPECT_EQ(History()[1].disconnectTime.ToTimeT(0), now);

  // Seven more departures make nine, one more than is kept. The record of client 2 drops out and
  // client 3 becomes the oldest. Each client leaves before the next joins, so the table does not
  // fill up.
  for (unsigned client = 10; client < 17; ++client) {
    Join(client);
    Report(client, BACnetSCWebsocketStatus::closed);
  }
  ASSERT_EQ(History().size(), 8u);
  EXPECT_EQ(ToHex(*History().front().peerUuid), Uuid(3));
}

TEST_F(SCHubFunction, SaysGoodbyeBeforeItStopsListening) {
  // Makes connection 4 known without admitting it. It is closed with the others but gets no
  // Disconnect-Request, which goes to admitted peers.
  From(4, "0A 00 00 07");
  Link().StopAllConnections();
  EXPECT_EQ(
      TakeEvents(),
      "1: 08 00 00 01 | 2: 08 00 00 02 | 3: 08 00 00 03 | close 1 | close 2 | close 3 | close 4 | stop " + kAcceptUri);
  // Stopping the connections does not switch the hub function off: it listens again on the next
  // run. Disabling it does, and then the join of client 2 gets no answer. The ID 0004 shows that
  // the count goes on across the restart.
  FakeHost::Run();
  EXPECT_EQ(Join(1), "listen " + kAcceptUri + " | 1: " + kAccept);

  ASSERT_TRUE(Link().SetHubFunctionConfig(false, 0));
  EXPECT_EQ(Join(2), "1: 08 00 00 04 | close 1 | stop " + kAcceptUri);
}

TEST_F(SCHubFunction, SendsItsOwnPacketsByVmac) {
  const auto frame = [](const std::string& id) { return "2: 01 08 00 " + id + " " + kHub + " 01 80 12"; };
  // Three ways to name the same peer: its connection string, the accept URI with the VMAC in hex
  // behind a semicolon, and the six raw octets of the VMAC.
  EXPECT_EQ(Send(Connection(2)), frame("01"));
  EXPECT_EQ(Send(kAcceptUri + ";020000000002"), frame("02"));
  EXPECT_EQ(Send(std::string(AsText(Hex(kB)))), frame("03"));
  const std::string broadcast = ": 01 0C 00 04 " + kHub + " " + kAll + " 01 80 12";
  EXPECT_EQ(Send(kAcceptUri + ";ffffffffffff"), "1" + broadcast + " | 2" + broadcast + " | 3" + broadcast);

  brokenSockets.insert(Connection(2));
  EXPECT_EQ(Send(kAcceptUri + ";020000000002"), "refused");
  // A URI that this hub does not serve is refused even with the broadcast VMAC.
  EXPECT_EQ(Send("wss://elsewhere;FFFFFFFFFFFF"), "refused");
  EXPECT_TRUE(Link().IsOutgoingRefused());
}

TEST_F(SCHubFunction, RejectsAnUnknownNetworkMessageUnlessItWasBroadcast) {
  // Without a destination the message is for the hub itself. The answer is a
  // Reject-Message-To-Network (type 03) with reason 03, an unknown message type, under the ID of
  // the request.
  EXPECT_EQ(From(1, "01 00 00 07 01 80 0A"), "1: 01 08 00 07 " + kHub + " 01 80 03 03 00 00");
  EXPECT_THAT(From(1, "01 04 00 07" + kAll + "01 80 0A"), testing::Not(HasSubstr("1: ")));
}

TEST_F(SCHubFunction, ItsOwnDeviceAnswersUnderTheMessageIdOfTheRequest) {
  const std::string answer = "1: 01 08 00 07 " + kHub + " 01 00 ";
  // ReadProperty of property 4F, which is 79, the object type. The value in the answer, 91 08, is
  // the enumeration 8, a Device. The second request breaks off within its parameters and gets a
  // Reject, PDU type 60, for invoke ID 0A.
  EXPECT_EQ(From(1, "01 04 00 07" + kHub + "01 04 00 05 09 0C 0C 02 05 EF 9E 19 4F"),
            answer + "30 09 0C 0C 02 05 EF 9E 19 4F 3E 91 08 3F");
  EXPECT_THAT(From(1, "01 00 00 07 01 04 00 05 0A 0C 0C 02"), StartsWith(answer + "60 0A"));

  const std::string iAm = "10 00 C4 02 05 EF 9E";
  EXPECT_THAT(From(1, "01 04 00 07" + kAll + "01 00 10 08"), HasSubstr(iAm));
  // 45 is a destination option with Must Understand set. The hub relays the broadcast to its
  // peers, but its own device does not act on the Who-Is, so no I-Am appears.
  EXPECT_THAT(From(1, "01 06 00 07" + kAll + "45 01 00 10 08"),
              testing::AllOf(StartsWith("2: 01 0E"), testing::Not(HasSubstr(iAm))));
}

// Annex AB.2.3: a data option that must be understood and is not ends the message here; a unicast gets a NAK.
TEST_F(SCHubFunction, ItsOwnDeviceRefusesADataOptionItDoesNotUnderstand) {
  const std::string read = " 01 04 00 05 09 0C 0C 02 05 EF 9E 19 4F";
  const std::string answer = "1: 01 08 00 07 " + kHub + " 01 00 30 09 0C 0C 02 05 EF 9E 19 4F 3E 91 08 3F";
  const auto nak = [](const std::string& marker) {
    return "1: 00 08 00 07 " + kHub + " " +
           Nak("01", marker + " 00 07 00 92", "Unsupported data option with Must Understand set");
  };
  const std::pair<std::string, std::string> cases[] = {
      {"54", nak("54")},                 // type 20, Must Understand
      {"81 54", nak("54")},              // after a Secure Path option
      {"7F 00 03 01 02 03", nak("7F")},  // proprietary
      {"14", answer},                    // type 20, may be ignored
      {"41", answer},                    // Secure Path
      {"63 00 02 AB CD", answer},        // an identity
      {"C1 34 00 01 AB", answer},
  };
  // The NAK names the marker of the option that is to blame, not the first in the list: "81 54"
  // gives 54. Markers without the bit 40, and the option types known here, let the read be
  // answered.
  for (const auto& [options, events] : cases) {
    EXPECT_EQ(From(1, "01 05 00 07" + kHub + options + read), events) << options;
  }
  EXPECT_THAT(log.Take(), HasSubstr("Must-Understand data option this node does not understand (headerMarker=[0x54]"));

  // What is relayed, or goes on to another network, is for its destination to judge.
  EXPECT_EQ(From(1, "01 05 00 07" + kB + "54" + read), "2: 01 09 00 07 " + kA + " 54" + read);
  // This NPDU is addressed to the hub's VMAC but names network 5 as its destination, so the option
  // is not judged here and no NAK comes back.
  EXPECT_EQ(From(1, "01 05 00 07" + kHub + "54 01 24 00 05 01 00 FF 00 05 09 0C 0C 02 05 EF 9E 19 4F"), "");
  const std::string whoIs = " 54 01 00 10 08";
  const std::string broadcast = ": 01 0D 00 07 " + kA + " " + kAll + whoIs;
  // The broadcast is relayed with its option, while this device neither answers the Who-Is nor
  // sends a NAK. The log alone tells of it.
  EXPECT_EQ(From(1, "01 05 00 07" + kAll + whoIs), "2" + broadcast + " | 3" + broadcast);
  EXPECT_THAT(log.Take(), HasSubstr("Broadcast Encapsulated-NPDU carries a Must-Understand data option"));
}

TEST_F(SCHubFunction, RelayingAllocatesNothingLogsNothingAndChangesNoStatus) {
  // The limit is raised while three peers are connected, and they keep their places: the loop
  // fills in 4 to 1000.
  ASSERT_TRUE(Link().SetHubFunctionConfig(true, 1000));
  for (unsigned client = 4; client <= 1000; ++client) Join(client);
  size_t relayed = 0;
  // Replaces the fake host's own sending, which records events in strings and would count as
  // allocations. Returning the frame's size reports it as sent in full.
  callbacks.CallbackSendMessageForPort = [&](Octets frame, Octets, uint32_t, bool) { return ++relayed, frame.size(); };
  // Everything that allocates, such as the frame and the connection string, is prepared before the
  // count is read. For the same reason the stack is called directly and not through the helpers.
  const std::vector<uint8_t> frame = Hex("01 05 00 07" + Vmac(1000) + "41 01 04 00 05 09 0C 0C 02 05 EF 9E 19 4F");
  const std::string sender = Connection(500);
  const uint64_t revision = Link().GetStatusRevision();
  log.Take();

  const size_t before = FailingAllocator::GetCount();
  stack.ProcessForPort(frame, AsOctets(sender), AsOctets(kAcceptUri), kScPort);
  // Moves the clock on, so that the loop that follows cannot skip its work because the time is
  // unchanged.
  ++now;
  const bool busy = Link().Loop();
  EXPECT_EQ(FailingAllocator::GetCount(), before);
  EXPECT_EQ(relayed, 1u);
  EXPECT_FALSE(busy);
  EXPECT_EQ(Link().GetStatusRevision(), revision);
  EXPECT_EQ(log.Take(), "");
}

TEST_F(SCHubFunction, AnIdleTickAllocatesNothing) {
  AddIpPort();
  stack.AddObject(kDevice, {ObjectType::analogInput, 1});
  // Lets the work that follows from the new port and object finish before the count is read.
  Advance(2);

  const size_t before = FailingAllocator::GetCount();
  for (int tick = 0; tick < 10; ++tick) {
    // The clock moves on every other tick, so ticks with and without a new second are both
    // covered.
    now += tick % 2;
    stack.Tick();
  }
  EXPECT_EQ(FailingAllocator::GetCount(), before);
}

TEST_F(SCHubFunction, PeersWithOneInvokeIdEachHaveTheirOwnSegmentedTransaction) {
  const auto to = [](int client) { return std::to_string(client) + ": 01 08 00 07 " + kHub + " 01 "; };
  const std::string request = "01 00 00 07 01 04 ";
  // All properties of the Device object, asked for in two segments and answered in segments of 50 octets.
  for (const int client : {1, 2}) {
    // Both clients use invoke ID 09, and both have their first segment acknowledged before either
    // sends its second. With transactions told apart by invoke ID alone, the two would mix.
    EXPECT_EQ(From(client, request + "0E 00 09 00 01 0E 0C 02 05 EF 9E"), to(client) + "00 41 09 00 01");
  }
  for (const int client : {1, 2}) {
    EXPECT_THAT(From(client, request + "0A 00 09 01 01 0E 1E 09 08 1F"),
                StartsWith(to(client) + "00 41 09 01 01 | " + to(client) + "04 3C 09 00 01 0E 0C 02 05 EF 9E"));
  }
  // Client 1 aborts its transaction. Client 2 still gets its next segment, number 01, while the
  // SegmentACK that client 1 sends afterwards meets no transaction and draws an Abort with reason
  // 02.
  EXPECT_EQ(From(1, "01 00 00 07 01 00 70 09 00"), "");
  EXPECT_THAT(From(2, "01 00 00 07 01 00 40 09 00 01"), StartsWith(to(2) + "04 3C 09 01 01 0E"));
  EXPECT_EQ(From(1, "01 00 00 07 01 00 40 09 00 01"), to(1) + "00 71 09 02");
}

TEST(SCDataLink, TriesARefusedAcceptUriAgainAfterTheMinimumReconnectTime) {
  FakeScHost host;
  const std::string first = "listen " + FakeScHost::kAcceptUri;
  host.refusedUris = {FakeScHost::kAcceptUri, "wss://second"};
  host.StartHub();
  // After a refusal the URI is left alone for 10 seconds: nothing at 9, and a new attempt at 10.
  host.Advance(9);
  EXPECT_EQ(host.TakeEvents(), "");
  host.Advance(1);
  EXPECT_EQ(host.TakeEvents(), first);

  host.refusedUris.erase(FakeScHost::kAcceptUri);
  // A changed list of URIs is tried at once, without the wait. The first URI now succeeds, and the
  // second is still refused.
  ASSERT_TRUE(host.Link().AddHubFunctionAcceptUri("wss://second"));
  host.Run();
  EXPECT_EQ(host.TakeEvents(), first + " | listen wss://second");
  host.refusedUris.clear();
  // With the clock set back by 100 seconds the retry must still come within 30. It is a single
  // attempt, because this one succeeds, and the URI already listening is not touched.
  host.now -= 100;
  host.Advance(30);
  EXPECT_EQ(host.TakeEvents(), "listen wss://second");
}

TEST(SCDataLink, RefusesAConfigurationThatCannotWork) {
  FakeScHost host;
  LogCapture log;
  BACnetDataLinkSC& link = host.Link();
  // Enabling fails as long as there is no accept URI, and further down it fails with room for 0
  // peers. Both must be in order before the call succeeds.
  EXPECT_FALSE(link.SetHubFunctionConfig(true, 4));
  EXPECT_FALSE(link.SetDirectConnectConfig(false, true));
  log.Take();
  EXPECT_FALSE(link.AddHubFunctionAcceptUri("ws://hub"));
  EXPECT_THAT(log.Take(), HasSubstr("::QVRBACnetStack::BACnetDataLinkSC::AddHubFunctionAcceptUri() in file: "));
  // The scheme is compared without regard to case, and the URI keeps its spelling, as the listen
  // at the end shows.
  EXPECT_TRUE(link.AddHubFunctionAcceptUri("WSS://hub"));
  EXPECT_FALSE(link.AddHubFunctionAcceptUri("WSS://hub"));
  EXPECT_FALSE(link.SetHubFunctionConfig(true, 0));
  log.Take();
  EXPECT_FALSE(link.Loop());

  ASSERT_TRUE(link.SetHubFunctionConfig(true, 4));
  // A connection string may add "|client=" and an identifier to the URI. An empty identifier does
  // not match.
  EXPECT_TRUE(link.ServesUri("WSS://hub|client=7"));
  EXPECT_FALSE(link.ServesUri("WSS://hub|client="));
  // The first loop reports the missing UUID and the second has nothing to do, so the error is
  // logged once and not on each pass. Nothing listens until the UUID is there.
  EXPECT_TRUE(link.Loop());
  EXPECT_FALSE(link.Loop());
  EXPECT_THAT(log.TakeMessages(), ElementsAre(StartsWith("Error: UUID has not been set.")));
  EXPECT_EQ(host.TakeEvents(), "");

  EXPECT_FALSE(link.SetUuid(Hex("01 02")));
  EXPECT_TRUE(link.SetUuid(Hex(FakeScHost::kOwnUuid)));
  // The UUID can be set once: a second call is refused even with the same value.
  EXPECT_FALSE(link.SetUuid(Hex(FakeScHost::kOwnUuid)));
  EXPECT_TRUE(link.Loop());
  EXPECT_EQ(host.TakeEvents(), "listen WSS://hub");
}

}  // namespace

}  // namespace QVRBACnetStack
