/*
 * Checks BACnet/SC direct connections in both roles: the initiator, which dials a peer, and the
 * acceptor, which lets peers join. Each test starts with both roles enabled and the primary hub
 * joined, since a peer's address is asked for through the hub. A test sends, feeds frames in or
 * moves the clock, then compares the events, meaning frames sent and sockets closed, as text in
 * order. Message ids count up over a test, so an added or missing frame changes the ids expected
 * after it.
 */
#include "SCNodeFixture.h"
#include "allocator/FailingAllocator.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"

namespace QVRBACnetStack {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

class SCDirectConnect : public SCNodeFixture {
 protected:
  SCDirectConnect() {
    EXPECT_TRUE(stack.AddBACnetSCAcceptUri(kDevice, kScPort, /*connectionRole=*/1, kAcceptUri));
    EXPECT_TRUE(Link().SetDirectConnectConfig(true, true));
    UseHubs();
    Accept(kPrimary);
  }

  // The send is refused because no connection to the URI is up yet, but it makes the manager want
  // one, and Run then dials.
  void Dial(const std::string& uri) {
    EXPECT_EQ(Send(uri), "refused");
    Run();
  }
  void ConnectToPeer() {
    Dial(peer);
    Accept(peer, 7);
  }
  // This is no mere query: it sends a frame to node 7, and that is what may start an
  // Address-Resolution, function 02, beside it.
  bool AsksForAddress() { return Send(viaHub).find(": 02 04") != std::string::npos; }

  // "URI state details" of each entry.
  std::string Statuses() {
    std::string text;
    // The states seen here are 0 not connected, 1 connected, 2 disconnected with errors and 3
    // failed to connect. An accepted connection has no URI, so its entry starts with a blank.
    for (const auto& entry : ReadPortAs<BACnetSCDirectConnection>(PropertyId::scDirectConnectConnectionStatus)) {
      text += "[" + entry.GetConnectionUri() + " " + std::to_string(static_cast<unsigned>(entry.GetConnectionState())) +
              " " + std::string(entry.GetErrorDetails()) + "]";
    }
    return text;
  }

  const std::string peer = "wss://seven";
  const std::string viaHub = kPrimary + ";020000000007";
  const std::string toPeer = peer + ": ";
  // Connect-Accept for message id 12 34, with the Hello option and this node's VMAC and UUID. The
  // two limits are 18 00, or 6144 octets, and 05 D9, or 1497.
  const std::string accept = ": 07 02 12 34 22 00 01 00 " + kOwnVmac + " " + kOwnUuid + " 18 00 05 D9";
};

// The initiator

TEST_F(SCDirectConnect, AsksASilentNodeForItsAddressEverMoreSeldom) {
  EXPECT_EQ(Send(viaHub),
            kPrimary + ": 01 04 00 01 " + Vmac(7) + " 01 80 12 | " + kPrimary + ": 02 04 00 01 " + Vmac(7));
  EXPECT_FALSE(AsksForAddress());
  // The wait doubles from 60 to 480 seconds and then stays at 600. Each round checks the second
  // before, when nothing may be asked, and the second itself, when the new question starts the
  // next wait.
  for (const unsigned wait : {60, 120, 240, 480, 600, 600}) {
    now += wait - 1;
    EXPECT_FALSE(AsksForAddress()) << wait;
    ++now;
    EXPECT_TRUE(AsksForAddress()) << wait;
  }
}

TEST_F(SCDirectConnect, TakesAnAddressOnlyFromTheNodeThatWasAsked) {
  ASSERT_TRUE(AsksForAddress());
  // Neither node 8 nor a frame without an originating address may answer for node 7, though the
  // message id is right. A NAK from node 8 does not end the question either.
  Hear(kPrimary, "03 08 00 01" + Vmac(8) + ToHex(AsOctets("wss://impostor")));
  Hear(kPrimary, "03 00 00 01" + ToHex(AsOctets("wss://impostor")));
  Hear(kPrimary, "00 08 00 01" + Vmac(8) + Nak("02", "2D"));
  Hear(kPrimary, "03 08 00 01" + Vmac(7) +
                     ToHex(AsOctets("ws://plain wss://" + std::string(250, 'a') + " " + peer + " wss://second")));
  EXPECT_FALSE(AsksForAddress());
  EXPECT_EQ(SecondsUntilItDials(peer), 1u);

  Report(peer, Status::closedWithError);
  EXPECT_TRUE(AsksForAddress()) << "an address that failed is forgotten";
}

TEST_F(SCDirectConnect, ARetryGoesThroughTheHubOnceTheDirectConnectionIsGone) {
  ConnectToPeer();
  EXPECT_EQ(Send(viaHub), toPeer + "01 00 00 01 01 80 12");
  std::array<uint8_t, 64> room;
  // Gives the rerouted frame, or nothing when no octets were written. While the direct connection
  // is up there is nothing to reroute. After that the frame gains the flag 04 and the six octets
  // of the node's VMAC.
  const auto reroute = [&] {
    return ToHex(Octets(room).first(
        Link().RerouteRetryThroughHub(peer, kPrimary, Hex(Vmac(7)), Hex("01 00 00 01 01 80 12"), room)));
  };
  EXPECT_EQ(reroute(), "");
  Report(peer, Status::closed);
  EXPECT_EQ(reroute(), "01 04 00 01 " + Vmac(7) + " 01 80 12");
}

TEST_F(SCDirectConnect, EachUriKeepsItsOwnBackOff) {
  Dial(peer);
  EXPECT_EQ(Statuses(), "[wss://seven 0 ]");
  EXPECT_EQ(After(11), "close " + peer);
  EXPECT_EQ(Statuses(), "[wss://seven 3 websocket connect timeout]");
  TakeDialled();
  EXPECT_EQ(SecondsUntilItDials(peer), 10u);
  // The back-off has ended and the peer is being dialled again, so the initiator is taken and
  // cannot serve a second URI.
  EXPECT_EQ(Send("wss://other"), "refused");
  EXPECT_THAT(log.Take(), HasSubstr("already owns a different websocket uri"));

  // Control octet 00 instead of 02 means that no Hello option is present. The connection therefore
  // stays unaccepted, a heartbeat on it gets no answer, and the accept timeout closes it.
  Hear(peer, "07 00" + Open(peer) + Vmac(7) + Uuid(7) + "18 00 05 D9");
  EXPECT_EQ(Hear(peer, "0A 00 00 07"), "") << "an accept without Hello does not count";
  EXPECT_EQ(After(11), "close " + peer);
  EXPECT_EQ(Statuses(), "[wss://seven 3 connect request accept timeout]");

  Dial("wss://other");
  EXPECT_EQ(TakeDialled(), "wss://other");
  Report("wss://other", Status::closed);
  Dial(peer);
  // The peer's second failure gives 75 seconds although another URI failed in between. With a
  // count shared by all URIs this would be the third wait, 140.
  EXPECT_EQ(SecondsUntilItDials(peer), 75u);
  // A duplicate VMAC concerns the whole node, so the hub connection is ended too and a new VMAC is
  // chosen. The peer's text is kept raw in the status but escaped in the log.
  EXPECT_EQ(Hear(peer, "00 00" + Open(peer) + Nak("06", "97", "taken\n")),
            kPrimary + ": 08 00 00 01 | close " + kPrimary + " | close " + peer);
  EXPECT_NE(ToHex(Link().GetVmac()), kOwnVmac);
  EXPECT_THAT(Statuses(), EndsWith("[wss://seven 3 taken\n]"));
  EXPECT_THAT(log.Take(), testing::AllOf(HasSubstr("[taken\\x0a]"), HasSubstr("attempts=3 seconds=140")));
}

// Each state of the initiator is a step of LoopInitiator, and reports as it.
TEST_F(SCDirectConnect, TheInitiatorsStatesReportAsItsLoop) {
  const std::string kLoop = "QVRBACnetStack::BACnetSCDirectConnectManager::LoopInitiator";
  Dial(peer);
  log.Take();
  After(11);
  EXPECT_EQ(ReporterOf(log.Take(), "direct-connect-websocket-connect-timeout"), kLoop);
  // Without this callback nothing can be dialled. Twenty seconds are more than the first back-off
  // of 10, so the initiator tries again and reports it.
  callbacks.CallbackInitiateWebsocket = nullptr;
  Advance(20);
  EXPECT_EQ(ReporterOf(log.Take(), "unable to connect to the direct-connect websocket"), kLoop);
}

TEST_F(SCDirectConnect, OnlyItsOwnAcknowledgementAnswersAHeartbeat) {
  ConnectToPeer();
  // The peer's heartbeat at 200 seconds restarts the measure of silence, so the next 300 seconds
  // bring nothing for the peer and the 301st brings a heartbeat.
  Advance(200);
  EXPECT_EQ(Hear(peer, "0A 00 00 07"), toPeer + "0B 00 00 07");
  EXPECT_THAT(After(300), testing::Not(HasSubstr(peer)));
  EXPECT_EQ(After(1), toPeer + "0A 00 00 02");
  Hear(peer, "0B 00 00 02");
  EXPECT_THAT(After(301), HasSubstr(toPeer + "0A 00 00 03"));

  // Id 2 was answered already and heartbeat 3 is still open, so this late copy does not count. At
  // 100 + 201 = 301 seconds the peer is given up with a Disconnect-Request.
  Advance(100);
  Hear(peer, "0B 00 00 02");
  EXPECT_THAT(After(201), HasSubstr(toPeer + "08 00 00 04"));
  EXPECT_EQ(Hear(peer, "09 00 00 03"), "");
  EXPECT_EQ(Hear(peer, "09 00 00 04"), "close " + peer);
  EXPECT_EQ(Statuses(), "[wss://seven 2 heartbeat ack timeout]");
}

// A Disconnect-Request that the host cannot send still leaves the connection Disconnecting, which ends it.
TEST_F(SCDirectConnect, AnUnanswerablePeerIsLeftWhenItsDisconnectRequestCannotBeSent) {
  ConnectToPeer();
  EXPECT_THAT(After(301), HasSubstr(toPeer + "0A 00 00 02"));
  brokenSockets.insert(peer);
  log.Take();
  // The close comes in the same step, as no acknowledgement can follow a request that was never
  // sent.
  EXPECT_THAT(After(301), EndsWith("close " + peer));
  EXPECT_THAT(log.Take(), testing::Not(HasSubstr("after the Heartbeat-ACK timeout")));
  EXPECT_EQ(Statuses(), "[wss://seven 2 heartbeat ack timeout]");
}

// Switched off, the initiator still says why its peer heard no Disconnect-Request, as the data link's operation.
TEST_F(SCDirectConnect, ADisconnectRequestThatCannotBeSentIsTheDataLinks) {
  ConnectToPeer();
  brokenSockets.insert(peer);
  log.Take();
  EXPECT_TRUE(Link().SetDirectConnectConfig(false, true));
  EXPECT_EQ(ReporterOf(log.Take(), "closing the initiated direct connection without it"),
            "QVRBACnetStack::BACnetDataLinkSC::SendDisconnectRequestToInitiatedDirectConnection");
}

TEST_F(SCDirectConnect, ThePeerMayEndTheInitiatedConnection) {
  ConnectToPeer();
  EXPECT_EQ(Statuses(), "[wss://seven 1 ]");
  // The acknowledgement carries the peer's message id and goes out before the close. The end is no
  // error, so the state is 0, yet the initiator dials again after 10 seconds.
  EXPECT_EQ(Hear(peer, "08 00 00 07"), toPeer + "09 00 00 07 | close " + peer);
  EXPECT_EQ(Statuses(), "[wss://seven 0 ]");
  EXPECT_EQ(SecondsUntilItDials(peer), 10u);
  Accept(peer, 7);
  EXPECT_EQ(Statuses(), "[wss://seven 1 ]");
}

// Accept mode

TEST_F(SCDirectConnect, KeepsOneAcceptedConnectionAndOneConnectionToEachNode) {
  EXPECT_EQ(Join(1), "1" + accept);
  EXPECT_EQ(Join(1), "");
  // The same UUID on a new socket is the same node coming back, so the old socket is closed in
  // favour of the new one. A known VMAC with another UUID is refused instead.
  EXPECT_EQ(From(2, ConnectRequest(Vmac(1), Uuid(1))), "close 1 | 2" + accept);
  EXPECT_EQ(Statuses(), "[ 1 ]");

  ConnectToPeer();
  // Node 7 now comes in by itself. The connection dialled to it is asked to end, and node 1 gives
  // up the single accepted place.
  EXPECT_EQ(Join(7), toPeer + "08 00 00 02 | 2: 08 00 00 03 | close 2 | 7" + accept);
  Hear(peer, "09 00 00 02");
  EXPECT_EQ(Statuses(), "[ 1 ][ 0 ]");
  // Sent to the hub's URI and node 7's VMAC, the frame still takes the accepted connection, and so
  // carries no VMAC.
  EXPECT_EQ(Send(viaHub), "7: 01 00 00 01 01 80 12");

  Report(Connection(7), Status::closedWithError, 1006);
  EXPECT_EQ(Statuses(), "[ 0 ][ 2 websocket disconnected with errors]");
  Join(1);
  EXPECT_EQ(From(1, "08 00 00 07"), "1: 09 00 00 07 | close 1");
  EXPECT_FALSE(Link().GetDirectConnectManager().IsDirectConnectionUp());
}

TEST_F(SCDirectConnect, RefusesAVmacThatIsInUse) {
  ConnectToPeer();
  Join(1);
  // The three cases are this node's own VMAC, that of the accepted peer and that of the dialled
  // peer. The recorded failure names the VMAC that was refused.
  for (const std::string& vmac : {kOwnVmac, Vmac(1), Vmac(7)}) {
    EXPECT_EQ(From(2, ConnectRequest(vmac, Uuid(2))),
              "2: 00 00 12 34 " + Nak("06", "97", "Direct connect duplicate VMAC") + " | close 2");
    EXPECT_EQ(ToHex(*Failures().back().peerVmac), vmac);
  }
  EXPECT_EQ(Statuses(), "[wss://seven 1 ][ 1 ]");
}

// Memory that runs out for a duplicate's NAK is told in the manager's own words, under its method.
TEST_F(SCDirectConnect, ADuplicateWhoseNakCannotBeMadeIsToldInTheManagersWords) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail";
  Join(1);
  constexpr const char* kNoNak = "Out of memory when creating direct-connect ConnectRequest NAK";
  bool isTold = false;
  // Each round lets the nth allocation fail, one later than the round before, until a round ends
  // without a failure. By then every allocation on the way has failed once.
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    log.Take();
    FailingAllocator::FailAt(nth);
    try {
      From(2, ConnectRequest(Vmac(1), Uuid(2)));
    } catch (const std::bad_alloc&) {
      // the fake host's own
    }
    const bool hasFailed = FailingAllocator::StopFailing();
    const std::string lines = log.Take();
    EXPECT_THAT(lines, testing::Not(HasSubstr("Out of memory when creating BVLCResult NAK")));
    if (lines.find(kNoNak) != std::string::npos) {
      isTold = true;
      EXPECT_EQ(ReporterOf(lines, kNoNak), "QVRBACnetStack::BACnetSCDirectConnectManager::ProcessIncomingPacket");
    }
    if (!hasFailed) break;
    // Keeps the loop from running on if allocations never stop failing.
    ASSERT_LT(nth, 300u);
  }
  EXPECT_TRUE(isTold);
}

TEST_F(SCDirectConnect, ServesOnlyItsPeerAndRefusesBadFrames) {
  Join(1);
  const std::string nak = "1: 00 00 00 07 ";
  const std::string read = " 01 04 00 05 09 0C 0C 02 05 EF 9E 19 4F";
  const std::string answer = "1: 01 00 00 07 01 00 30 09 0C 0C 02 05 EF 9E 19 4F 3E 91 08 3F";
  // The first cases are served, the VMACs being absent or those of the two ends. Frames from or to
  // another node are dropped in silence, and so is the faulty 0B, as a response draws no NAK. The
  // remaining requests are refused with a reason under their own message id, 00 07.
  const std::pair<std::string, std::string> cases[] = {
      {"05 00 00 07", "1: 04 00 00 01 01 01 18 00 05 D9"},
      {"02 00 00 07", "1: 03 00 00 07 " + ToHex(AsOctets(kAcceptUri))},
      {"01 00 00 07" + read, answer},
      {"01 0C 00 07" + Vmac(1) + kOwnVmac + read, answer},
      {"01 08 00 07" + Vmac(2) + read, ""},
      {"01 04 00 07" + Vmac(2) + read, ""},
      {"02 04 00 07" + kAll, ""},
      {"0A 04 00 07" + Vmac(2),
       nak + Nak("0A", "50", "Originating/Destination Virtual Address shall be absent for this function")},
      {"0B 04 00 07" + Vmac(2), ""},
      {"0A 11 00 07 01", nak + Nak("0A", "50", "Data Options shall be absent for this function")},
      {"0A 10 00 07 00", nak + Nak("0A", "50", "Reserved control flags shall be zero")},
      {"0A 00 00 07 00", nak + Nak("0A", "96", "Unexpected trailing data")},
      {"0A 02 00 07 46", nak + Nak("0A", "92", "Unsupported destination option with Must Understand set", "46")},
      {"01 01 00 07 54" + read, nak + Nak("01", "92", "Unsupported data option with Must Understand set", "54")},
      {"0D 00 00 07", nak + Nak("0D", "8F", "Unknown BVLC function")},
  };
  for (const auto& [frame, events] : cases) EXPECT_EQ(From(1, frame), events) << frame;
  // Client 2 never sent a Connect-Request, so its read is not served.
  EXPECT_EQ(From(2, "01 00 00 07" + read), "");
}

TEST_F(SCDirectConnect, ClosesSocketsThatSendNoConnectRequest) {
  // Eight sockets may wait for their Connect-Request, so the ninth finds no place. Joining takes
  // client 1 out of the table, and the closed sockets leave only 7 and 8 to time out after 10
  // seconds.
  for (unsigned client = 1; client <= 9; ++client) From(client, "0A 00 00 07");
  EXPECT_THAT(log.Take(), HasSubstr("connect wait table is full (8)"));
  Join(1);
  for (unsigned client = 2; client <= 6; ++client) Report(Connection(client), Status::closed);
  EXPECT_EQ(After(10), "");
  EXPECT_EQ(After(1), "close 7 | close 8");
}

TEST_F(SCDirectConnect, AClientSwitchesBothRolesOffThroughThePort) {
  ConnectToPeer();
  Join(1);
  EXPECT_EQ(Write(kScPortObject, PropertyId::scDirectConnectInitiateEnable, "10"), "ok");
  EXPECT_EQ(Write(kScPortObject, PropertyId::scDirectConnectAcceptEnable, "10"), "ok");
  // The writes are only pending and must not touch the connections before the activation.
  EXPECT_EQ(TakeEvents(), "");
  ASSERT_TRUE(stack.ActivateNetworkPortPendingChanges(kDevice, kScPort));
  // The peer does not acknowledge the Disconnect-Request, so the wait has to be long enough for
  // the initiator to give up and close.
  EXPECT_EQ(After(100),
            "1: 08 00 00 02 | close 1 | stop " + kAcceptUri + " | " + toPeer + "08 00 00 03 | close " + peer);
  EXPECT_EQ(TakeDialled(), "");
  EXPECT_EQ(Statuses(), "");
  EXPECT_EQ(ReadPort(PropertyId::scDirectConnectAcceptEnable), "10");
}

}  // namespace
}  // namespace QVRBACnetStack
