/*
 * Checks how a BACnet/SC node joins its hub, keeps the connection alive, fails over, and answers
 * or refuses frames. The tests play the hub: they report WebSocket events, feed frames in, move
 * the clock and compare the frames and closes that follow as text. A hub counts as joined only
 * when a Connect-Accept answers the pending Connect-Request by message id. The connector's states
 * are recorded in order, so a short gap between two hubs would show up. The last test checks the
 * address table alone, without a stack.
 */
#include "SCNodeFixture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

class SCHubConnector : public SCNodeFixture {
 protected:
  SCHubConnector() {
    // Keeps only the hub connector's own state. In these tests 0 means no hub, 1 the primary and 2
    // the failover.
    callbacks.CallbackBACnetSCStateChange = [this](uint32_t, uint32_t, SCStateMachine machine, uint8_t, uint8_t next,
                                                   std::string_view) {
      if (machine == SCStateMachine::hubConnectorState) states.push_back(next);
    };
  }

  void JoinPrimary() {
    UseHubs();
    Accept(kPrimary);
  }
  // The failover is tried only once the primary has failed, hence the reported error before it is
  // accepted.
  void JoinFailover() {
    UseHubs(kFailover);
    Report(kPrimary, Status::closedWithError);
    Accept(kFailover);
  }

  const std::string toHub = kPrimary + ": ";
  const std::string hubClosed = "close " + kPrimary;
  std::vector<unsigned> states;  // of SC_Hub_Connector_State
};

TEST_F(SCHubConnector, JoinsItsHubAndSendsThroughIt) {
  UseHubs();
  EXPECT_EQ(TakeDialled(), kPrimary);
  EXPECT_EQ(Report(kPrimary, Status::connected),
            toHub + "06 02 00 00 22 00 01 00 " + kOwnVmac + " " + kOwnUuid + " 18 00 05 D9");
  // Message id 00 01 belongs to no request, since the Connect-Request went out with 00 00. The
  // accept must not bring the port up.
  Hear(kPrimary, ConnectAccept("00 01", kHubNode));
  EXPECT_TRUE(Link().IsPortDown()) << "after an accept that answers nothing";
  Hear(kPrimary, ConnectAccept("00 00", kHubNode));
  EXPECT_FALSE(Link().IsPortDown());
  EXPECT_THAT(states, ElementsAre(1));
  EXPECT_EQ(Send(kPrimary + ";020000000007"), toHub + "01 04 00 01 " + Vmac(7) + " 01 80 12");

  const std::string read = " 01 04 00 05 09 0C 0C 02 05 EF 9E 19 4F";
  const std::string answer = " 01 00 30 09 0C 0C 02 05 EF 9E 19 4F 3E 91 08 3F";
  // A frame that a hub passes on names its sender, so the answer is addressed to node 7. The next
  // one comes from the hub itself and is answered without a VMAC.
  EXPECT_EQ(Hear(kPrimary, "01 08 00 07" + Vmac(7) + read), toHub + "01 04 00 07 " + Vmac(7) + answer);
  EXPECT_EQ(Hear(kPrimary, "01 00 00 08" + read), toHub + "01 00 00 08" + answer);

  EXPECT_EQ(Hear(kPrimary, "08 00 12 34"), toHub + "09 00 12 34 | " + hubClosed);
  EXPECT_THAT(states, ElementsAre(1, 0));
  EXPECT_EQ(SecondsUntilItDials(kPrimary), 10u);
}

TEST_F(SCHubConnector, BacksOffUntilItSucceeds) {
  // The failover is the same URI as the primary, so no other hub is dialled between the attempts.
  UseHubs(kPrimary);
  TakeDialled();
  // The wait grows by 65 seconds from 10 to 530 and then stays at 600.
  for (const unsigned wait : {10, 75, 140, 205, 270, 335, 400, 465, 530, 600, 600}) {
    Report(kPrimary, Status::closedWithError, 1006);
    EXPECT_EQ(SecondsUntilItDials(kPrimary), wait);
  }
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("(#3778)"));
  // The first and the last place are the same, so the warning about the equal URIs was written
  // once and not at every attempt.
  EXPECT_EQ(lines.find("(#3778)"), lines.rfind("(#3778)"));

  Accept(kPrimary);
  // A connection that has held for a minute clears the back-off, so the hub is dialled again at
  // once. The next failure starts over at 10 seconds.
  Advance(60);
  Report(kPrimary, Status::closed);
  EXPECT_EQ(SecondsUntilItDials(kPrimary), 0u);
  Report(kPrimary, Status::closed);
  EXPECT_EQ(SecondsUntilItDials(kPrimary), 10u);
}

TEST_F(SCHubConnector, AClockThatGoesBackDoesNotLengthenTheBackOff) {
  constexpr uint64_t kDay = 24 * 60 * 60;
  UseHubs();
  TakeDialled();
  Report(kPrimary, Status::closedWithError);
  // The stored time now lies a day ahead. A wait measured against it would last a day, so the most
  // allowed here is the ordinary 10 seconds.
  now -= kDay;
  EXPECT_LE(SecondsUntilItDials(kPrimary), 10u);

  Accept(kPrimary);
  // The connection seems to have ended before it began. It must not pass for one that held long,
  // so the wait is 10 seconds and not 0.
  now -= kDay;
  Report(kPrimary, Status::closed);
  EXPECT_EQ(SecondsUntilItDials(kPrimary), 10u);
}

TEST_F(SCHubConnector, AHubUriCannotForgeALogLine) {
  // The URI is accepted with its line feed, so the escaping has to happen where it is logged.
  const std::string uri = "wss://hub/\nError: forged";
  ASSERT_TRUE(stack.SetBACnetSCHubConnector(kDevice, kScPort, {}, uri, ""));
  Run();
  Report(uri, Status::closedWithError);
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("event=websocket-connect-error websocketUri=wss://hub/\\x0aError"));
  EXPECT_THAT(lines, Not(HasSubstr(uri)));
}

TEST_F(SCHubConnector, RecordsWhyEachAttemptFailed) {
  struct Case {
    std::function<void()> fail;
    ErrorCode code;
    std::string details;
    std::string reporter = {};  // of the line that tells of the WebSocket's end
    bool hostToldWhy = false;   // the host has written its own line of the failure, which no error line repeats
  };
  const std::string kMachine = "QVRBACnetStack::BACnetSCInitiatingPeerConnectionSM::";
  // The actions are only stored here and run one by one in the loop below. The case that breaks
  // the socket must stay last, because nothing mends it again.
  const Case cases[] = {
      {[&] { Advance(11); }, ErrorCode::tcpConnectTimeout, "websocket connect timeout", kMachine + "AwaitingWebsocket"},
      {[&] { Report(kPrimary, Status::closedWithError); }, ErrorCode::websocketError, "websocket connect error",
       kMachine + "AwaitingWebsocket", true},
      {[&] { Report(kPrimary, Status::closed); }, ErrorCode::websocketClosedByPeer,
       "websocket closed during connect attempt", kMachine + "Run"},
      {[&] {
         Open(kPrimary);
         Report(kPrimary, Status::closedWithError, 1006);
       },
       ErrorCode::websocketClosedAbnormally, "websocket error awaiting connect accept", kMachine + "Run", true},
      {[&] {
         Open(kPrimary);
         EXPECT_EQ(After(11), hubClosed);
       },
       ErrorCode::timeout, "connect request accept timeout"},
      {[&] { EXPECT_EQ(Hear(kPrimary, "00 00" + Open(kPrimary) + Nak("06", "2D")), hubClosed); },
       ErrorCode::optionalFunctionalityNotSupported, "connect request NAK"},
      {[&] { Hear(kPrimary, "00 00" + Open(kPrimary) + Nak("06", "50", "no\nError: forged")); },
       ErrorCode::parameterOutOfRange, "no\nError: forged"},
      {[&] {
         brokenSockets.insert(kPrimary);
         Open(kPrimary);
       },
       ErrorCode::other, "connect request send failed"},
  };
  UseHubs();
  std::string lines;
  for (const Case& attempt : cases) {
    // Every case needs a fresh attempt, so the clock moves on until the hub is dialled again. The
    // log is emptied before the failure so that only its own lines are checked.
    SecondsUntilItDials(kPrimary);
    lines += log.Take();
    attempt.fail();
    // The record holds one entry for the hub, which each new failure replaces. It does not grow
    // with the attempts.
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures().back().error.errorCode, attempt.code);
    EXPECT_EQ(Failures().back().error.details, attempt.details);
    const std::string failure = log.Take();
    if (!attempt.reporter.empty()) {
      EXPECT_EQ(ReporterOf(failure, "BACnetSC: event=websocket-"), attempt.reporter) << attempt.details;
    }
    if (attempt.hostToldWhy) {
      EXPECT_THAT(failure, Not(HasSubstr("Error: "))) << attempt.details;
    }
    lines += failure;
  }
  EXPECT_THAT(states, IsEmpty());
  // The hub's text is stored as it came, which the loop has checked, and is escaped only in the
  // log.
  EXPECT_THAT(lines, HasSubstr("errorDetails=[no\\x0aError: forged]"));
}

TEST_F(SCHubConnector, FailsOverAndReturnsWithoutAGap) {
  JoinFailover();
  // While the failover serves, the primary is still dialled after its back-off.
  EXPECT_EQ(SecondsUntilItDials(kPrimary), 10u);
  const std::string id = Open(kPrimary);
  EXPECT_EQ(Hear(kPrimary, "05 00 00 07"), "") << "that hub is not in use yet";
  // The id is right, but it belongs to the request sent to the primary, so an accept from the
  // failover must not complete it.
  Hear(kFailover, ConnectAccept(id, kHubNode));
  EXPECT_THAT(states, ElementsAre(2)) << "the answer came from the wrong hub";

  // The failover is asked to leave only after the primary has accepted. The states therefore go
  // from 2 to 1 with no 0 between them.
  EXPECT_EQ(Hear(kPrimary, ConnectAccept(id, kHubNode)), kFailover + ": 08 00 00 02");
  EXPECT_THAT(states, ElementsAre(2, 1));
  EXPECT_EQ(Hear(kFailover, "09 00 00 02"), "close " + kFailover);
  EXPECT_EQ(After(100), "");
  EXPECT_EQ(TakeDialled(), "");
}

TEST_F(SCHubConnector, ADuplicateVmacIsReplacedOnEveryHub) {
  JoinFailover();
  SecondsUntilItDials(kPrimary);
  // The VMAC is the same on both hubs, so the good connection to the failover has to end as well.
  // It is closed at once, without waiting for the acknowledgement.
  EXPECT_EQ(Hear(kPrimary, "00 00" + Open(kPrimary) + Nak("06", "97")),
            hubClosed + " | " + kFailover + ": 08 00 00 02 | close " + kFailover);
  EXPECT_EQ(Failures().back().error.details, "node duplicate VMAC");
  const std::string vmac = ToHex(Link().GetVmac());
  EXPECT_NE(vmac, kOwnVmac);
  // The low half of the first octet is 2, which marks a VMAC that a node has chosen at random.
  EXPECT_EQ(vmac[1], '2');
  // The port object follows the change: 65 06 is the tag of an octet string with six octets.
  EXPECT_EQ(ReadPort(PropertyId::macAddress), "65 06 " + vmac);
  SecondsUntilItDials(kPrimary);
  // The next Connect-Request carries the new VMAC but the old UUID, which is how the node remains
  // the same one.
  EXPECT_THAT(Report(kPrimary, Status::connected), HasSubstr(vmac + " " + kOwnUuid));
}

TEST_F(SCHubConnector, SendsHeartbeatsToASilentHubAndLeavesOneThatIsDead) {
  JoinPrimary();
  Advance(200);
  // Any frame from the hub restarts the silence, here at 200 seconds. The heartbeat is therefore
  // due 301 seconds after this one and not after the join.
  EXPECT_EQ(Hear(kPrimary, "0A 00 12 34"), toHub + "0B 00 12 34");
  EXPECT_EQ(After(300), "");
  EXPECT_EQ(After(1), toHub + "0A 00 00 01");
  Hear(kPrimary, "0B 00 00 01");
  EXPECT_EQ(After(301), toHub + "0A 00 00 02");
  // Heartbeat 2 was not acknowledged, so at the next due time the connector asks to leave instead
  // of sending a third one.
  EXPECT_EQ(After(301), toHub + "08 00 00 03");
  EXPECT_EQ(Failures().back().error.details, "heartbeat ack timeout");
  // The dead hub gets 10 seconds to acknowledge the Disconnect-Request. Then its socket is closed
  // without an answer and the hub is dialled anew.
  EXPECT_EQ(After(10), "");
  EXPECT_EQ(After(1), hubClosed);
  EXPECT_EQ(TakeDialled(), kPrimary);
}

TEST_F(SCHubConnector, AHeartbeatLostWithItsConnectionIsNotHeldAgainstTheNext) {
  JoinPrimary();
  EXPECT_EQ(After(301), toHub + "0A 00 00 01");
  Report(kPrimary, Status::closed);
  Accept(kPrimary);
  // Id 2 went to the new Connect-Request. A heartbeat still counted as open from the old
  // connection would give a Disconnect-Request here.
  EXPECT_EQ(After(301), toHub + "0A 00 00 03");
}

TEST_F(SCHubConnector, AConnectAcceptNeedsItsHelloUnlessTheOperatorAllowsOtherwise) {
  UseHubs();
  // Control octet 00 says that there is no Hello option, while id, VMAC, UUID and limits are in
  // order.
  const std::string accept = "07 00" + Open(kPrimary) + Vmac(kHubNode) + Uuid(kHubNode) + "18 00 05 D9";
  EXPECT_EQ(Hear(kPrimary, accept), "");
  EXPECT_THAT(states, IsEmpty());
  stack.SetBACnetSCCompatibilityFlags(static_cast<uint8_t>(SCCompatibility::acceptHubWithoutHello));
  // The refused accept has not used up the pending request, so the same frame completes it once
  // the flag is set.
  Hear(kPrimary, accept);
  EXPECT_THAT(states, ElementsAre(1));
}

TEST_F(SCHubConnector, AnswersOrRefusesFramesButNeverABroadcastOrAResponse) {
  JoinPrimary();
  const std::string node = Vmac(7);
  const std::string nak = toHub + "00 00 00 07 ";
  const std::string nakToNode = toHub + "00 04 00 07 " + node + " ";
  // Frames that deserve an answer come first, then those that must draw nothing: a cut header, a
  // frame for another node, broadcasts and responses, however faulty. The order of the checks
  // shows as well: 0A 10 00 07 00 is refused for its extra octet, and its reserved flag is
  // reported only when that octet is absent.
  const std::pair<std::string, std::string> cases[] = {
      {"05 08 00 07" + node, toHub + "04 04 00 01 " + node + " 01 00 18 00 05 D9"},
      {"02 08 00 07" + node, nakToNode + Nak("02", "2D", "Direct connections are not accepted by this node")},
      {"01 08 00 07" + node + "01 80 0A", toHub + "01 04 00 07 " + node + " 01 80 03 03 00 00"},
      {ConnectRequest(node, Uuid(7)),
       toHub + "00 00 12 34 " + Nak("06", "2D", "HubConnector does not accept incoming connections")},
      {"0D 08 00 07" + node, nakToNode + Nak("0D", "8F", "Unknown BVLC function")},
      {"06 00 00 07", nak + Nak("06", "95", "Required payload is missing")},
      {"06 00 00 07 01", nak + Nak("06", "93", "Message is truncated or malformed")},
      {"0A 10 00 07 00", nak + Nak("0A", "96", "Unexpected trailing data")},
      {"0A 10 00 07", nak + Nak("0A", "50", "Reserved control flags shall be zero")},
      {"0A 08 00 07" + node,
       nakToNode + Nak("0A", "50", "This function shall not carry an Originating Virtual Address")},
      {"08 04 00 07" + kOwnVmac, nak + Nak("08", "50", "This function shall not carry a Destination Virtual Address")},
      {"0A 01 00 07 01", nak + Nak("0A", "50", "Data Options shall be absent for this function")},
      {"0A 02 00 07 46", nak + Nak("0A", "92", "Unsupported destination option with Must Understand set", "46")},
      {"01 09 00 07" + node + "54 01 00 10 08",
       nakToNode + Nak("01", "92", "Unsupported data option with Must Understand set", "54")},
      {"0A 00 00", ""},
      {"05 0C 00 07" + node + Vmac(8), ""},
      {"05 0C 00 07" + node + kAll, ""},
      {"02 0C 00 07" + node + kAll, ""},
      {"01 0C 00 07" + node + kAll + "02", ""},
      {"01 0C 00 07" + node + kAll + "01 80 0A", ""},
      {"01 0D 00 07" + node + kAll + "54 01 00 10 08", ""},
      {"01 0E 00 07" + node + kAll + "46 01 00 10 08", ""},
      {"0B 00 00 07 01 02 03", ""},
      {"0B 10 00 07", ""},
      {"09 00 00 07", ""},
      {"00 00 00 07 06", ""},
      {"0C 00 00 07 01 04 07", ""},
  };
  for (const auto& [frame, events] : cases) EXPECT_EQ(Hear(kPrimary, frame), events) << frame;
  // None of these frames may cost the connection: the state has not changed since the join.
  EXPECT_THAT(states, ElementsAre(1));
}

// An answer to nothing that was sent is refused by the handler of its kind, or by the dispatch for the two ACKs that
// have none; a refused header option is a refusal of the incoming message's processing.
TEST_F(SCHubConnector, EachRefusalOfAnIncomingMessageNamesItsHandler) {
  JoinPrimary();
  log.Take();
  const std::string answers = "BACnetSCHubConnector_Answers.cpp", incoming = "BACnetSCHubConnector_Incoming.cpp";
  // The handler is matched together with its source file, so moving one to another file means
  // changing this table. Message id 00 63 is 99, which the connector has not reached, so it
  // answers no request.
  const struct {
    std::string frame;
    const char* method;
    const std::string& file;
  } cases[] = {
      {"00 00 00 63 0A 00", "ProcessBVLCResult", answers},
      {"03 00 00 63", "ProcessAddressResolutionACK", answers},
      {ConnectAccept("00 63", 9), "ProcessConnectAccept", answers},
      {"09 00 00 63", "ProcessIncomingBvll", answers},
      {"0B 00 00 63", "ProcessIncomingBvll", answers},
      {"01 0E 00 07" + Vmac(7) + kAll + "46 01 00 10 08", "ProcessIncomingBvll", incoming},
  };
  for (const auto& [frame, method, file] : cases) {
    Hear(kPrimary, frame);
    EXPECT_THAT(log.Take(), HasSubstr(std::string("::QVRBACnetStack::BACnetSCHubConnector::") + method +
                                      "() in file: src/stack/datalink/sc/connector/" + file))
        << frame;
  }
}

// An answer of another kind than the request of its message id is refused under the handler of the answer's kind,
// the dispatch for the two ACKs that have none.
TEST_F(SCHubConnector, AnAnswerToARequestOfAnotherKindNamesItsHandler) {
  JoinPrimary();
  const struct {
    std::string request, answer;
    const char *method, *line;
  } cases[] = {
      {"0A 00 00 01", ConnectAccept("00 01", 9), "ProcessConnectAccept", "Original BVLL is not a ConnectRequest"},
      {"0A 00 00 02", "09 00 00 02", "ProcessIncomingBvll", "Original BVLL is not a DisconnectRequest"},
      {"0A 00 00 03", "", nullptr, nullptr},  // unanswered, so that the connector leaves the hub
      {"08 00 00 04", "0B 00 00 04", "ProcessIncomingBvll", "Original BVLL is not a HeartbeatRequest"},
  };
  for (const auto& [request, answer, method, line] : cases) {
    EXPECT_EQ(After(301), toHub + request);
    if (!line) continue;
    log.Take();
    Hear(kPrimary, answer);
    const std::string lines = log.Take();
    const size_t at = lines.find(std::string(" - Error: ") + line);
    ASSERT_NE(at, std::string::npos) << answer;
    // The place of the report stands on the same log line before the message. The text is cut from
    // the last line feed before the message, or from the start if there is none.
    EXPECT_THAT(lines.substr(lines.rfind('\n', at) + 1, at),
                StartsWith(std::string("::QVRBACnetStack::BACnetSCHubConnector::") + method +
                           "() in file: src/stack/datalink/sc/connector/BACnetSCHubConnector_Answers.cpp("))
        << answer;
  }
}

TEST_F(SCHubConnector, OnlyTheHubsOwnAdvertisementChangesItsLimits) {
  JoinPrimary();
  // The VMAC shows that this comes from node 7 and was only passed on by the hub, so the hub's
  // limits stay.
  Hear(kPrimary, "04 08 00 01" + Vmac(7) + "01 00 05 E9 05 D9");
  EXPECT_TRUE(Connector().FitsConnectedHubMaximums(1514, 1497));
  // 05 E9 is 1513, so a frame of 1514 octets no longer fits, although the NPDU limit of 05 D9, or
  // 1497, would still do.
  Hear(kPrimary, "04 00 00 01 01 00 05 E9 05 D9");
  EXPECT_FALSE(Connector().FitsConnectedHubMaximums(1514, 1497));
}

TEST_F(SCHubConnector, OnlyARealChangeOfConfigurationRestartsTheConnection) {
  JoinPrimary();
  // Gives what the change led to within one second: nothing if the connection was left alone.
  const auto configure = [&](std::string_view vmac, const std::string& primary, const std::string& failover = "") {
    if (!stack.SetBACnetSCHubConnector(kDevice, kScPort, Hex(vmac), primary, failover)) return std::string("refused");
    return After(1);
  };
  // Refused in turn are a VMAC of two octets, the broadcast VMAC, no primary, a port above 65535,
  // a scheme other than wss and a URI of 6 + 250 = 256 characters.
  EXPECT_EQ(configure("01 02", kPrimary), "refused");
  EXPECT_EQ(configure(kAll, kPrimary), "refused");
  EXPECT_EQ(configure(Vmac(1), ""), "refused");
  EXPECT_EQ(configure(Vmac(1), "wss://host:65536"), "refused");
  EXPECT_EQ(configure(Vmac(1), kPrimary, "ws://host"), "refused");
  EXPECT_EQ(configure(Vmac(1), "wss://" + std::string(250, 'a')), "refused");
  // An empty VMAC keeps the present one, and a failover can be added while the primary serves, so
  // nothing restarts.
  EXPECT_EQ(configure("", kPrimary, kFailover), "");

  // The hub knows the node by its VMAC, so a new one needs a new connection even though the URI is
  // the same.
  EXPECT_EQ(configure(Vmac(1), kPrimary), toHub + "08 00 00 01 | " + hubClosed);
  EXPECT_EQ(TakeDialled(), kPrimary);
  Accept(kPrimary);
  EXPECT_THAT(configure(Vmac(1), "wss://other"), EndsWith(hubClosed));
  EXPECT_EQ(TakeDialled(), "wss://other");
}

// The failover that is the primary is told of each time it is given, and only by the failover's setter.
TEST_F(SCHubConnector, SaysEachTimeItIsGivenAFailoverThatIsThePrimary) {
  // The primary has to be set first, since the failover's setter is the one that compares the two.
  // Every occurrence is counted, so a warning from both setters would give 2.
  const auto linesOf = [&](const std::string& primary, const std::string& failover) {
    EXPECT_TRUE(Connector().SetPrimaryHubWebsocketUri(primary));
    EXPECT_TRUE(Connector().SetFailoverHubWebsocketUri(failover));
    const std::string lines = log.Take();
    size_t count = 0;
    for (size_t at = lines.find("(#3778)"); at != std::string::npos; at = lines.find("(#3778)", at + 1)) ++count;
    return count;
  };
  log.Take();
  EXPECT_EQ(linesOf(kPrimary, kPrimary), 1u);
  EXPECT_EQ(linesOf(kPrimary, kPrimary), 1u) << "given again";
  EXPECT_EQ(linesOf(kPrimary, kFailover), 0u);
  EXPECT_TRUE(Connector().SetPrimaryHubWebsocketUri(kFailover));
  EXPECT_THAT(log.Take(), Not(HasSubstr("(#3778)"))) << "the primary moved onto the failover's URI";
}

TEST_F(SCHubConnector, SaysOnceThatItCannotDial) {
  callbacks.CallbackInitiateWebsocket = nullptr;
  log.Take();
  UseHubs();
  // Several seconds pass without a hub and without the callback, yet exactly one line may appear
  // in all.
  Advance(3);
  EXPECT_THAT(log.TakeMessages(), ElementsAre(StartsWith("Error: CallbackInitiateWebsocket is not registered")));
}

// Asked of a URI, the connector refuses one that is empty or names neither hub; a broadcast, whose connection string
// is empty, passes by without a line.
TEST_F(SCHubConnector, FindsItsHubsByUriAndSaysWhenAskedOfAnother) {
  JoinPrimary();
  log.Take();
  EXPECT_TRUE(Connector().IsConnectedToUri(kPrimary));
  // The address is compared, so the caller must get the connector's own WebSocket and not a copy.
  EXPECT_EQ(Connector().GetWebSocket(kPrimary), &Connector().GetPrimaryWebsocket());
  EXPECT_THAT(log.TakeMessages(), IsEmpty());

  EXPECT_FALSE(Connector().IsConnectedToUri(""));
  EXPECT_FALSE(Connector().GetWebSocket(""));
  EXPECT_FALSE(Connector().GetWebSocket("wss://other\n"));
  // One line for each call above, in their order: the check of a connection and the search each
  // have their own words for an empty URI. The line feed in the unknown URI is escaped.
  EXPECT_THAT(
      log.TakeMessages(),
      ElementsAre("Error: WebsocketUri does not exist", "Error: Invalid websocketUri, cannot be an empty string",
                  "Error: Neither the primary or the failover hub websocket has a websocketUri=[wss://other\\x0a]"));

  // The steps of its operations report as the operations.
  const std::string kConnector = "QVRBACnetStack::BACnetSCHubConnector::";
  EXPECT_FALSE(Connector().SetFailoverHubWebsocketUri("ws://plain"));
  EXPECT_EQ(ReporterOf(log.Take(), "wss scheme"), kConnector + "SetFailoverHubWebsocketUri");
  // F0 sets the four upper control bits, which are reserved. The fault is in a response, so it is
  // logged but not answered.
  Hear(kPrimary, "0B F0 00 01");
  EXPECT_EQ(ReporterOf(log.Take(), "reserved control flags set"), kConnector + "ProcessIncomingBvll");
  Hear(kPrimary, "0C 00 00 01 01 04 07");
  EXPECT_EQ(ReporterOf(log.Take(), "Not Yet implemented"), kConnector + "ProcessIncomingBvll");

  BACnetNetworkParameters everyone;
  ASSERT_TRUE(everyone.SetClientBroadcast(DataLinkType::sc, kLocalNetwork, {}));
  BACnetSCPacket packet;
  BACnetStackErrorContainer error;
  // The packet comes with message id 00 00 and no destination. On its way out it gets the next id,
  // 00 01, and the broadcast VMAC.
  packet.Decode(Hex("01 00 00 00 01 00 10 08"), error);
  EXPECT_TRUE(Link().ProcessOutgoingPacket(nullptr, everyone, packet));
  EXPECT_EQ(TakeEvents(), toHub + "01 04 00 01 " + kAll + " 01 00 10 08");
  EXPECT_THAT(log.TakeMessages(), IsEmpty());
}

// The number is the last octet, so nodes with different numbers never share a VMAC.
BACnetSCVmac VmacNumbered(uint8_t number) { return {2, 0, 0, 0, 0, number}; }

TEST(SCAddressResolutionTable, AFullTableGivesUpWhatIsNeededLeast) {
  AddressResolutionTable table;
  // Fills both halves of the table, resolved URIs for nodes from 0 and open questions for nodes
  // from 100. Each question has its number as message id and as time, so the lowest number is the
  // oldest.
  for (uint8_t node = 0; node < AddressResolutionTable::kCapacity; ++node) {
    table.StoreResolvedUri(VmacNumbered(node), "wss://node");
    EXPECT_FALSE(table.RecordPendingResolution(VmacNumbered(100 + node), node, /*now=*/node));
  }
  // Looking an entry up counts as use. Node 0 is now newer than node 1, so node 1 has to make room
  // for node 64.
  table.GetResolvedUri(VmacNumbered(0));
  table.StoreResolvedUri(VmacNumbered(64), "wss://node");
  EXPECT_THAT(table.GetResolvedUri(VmacNumbered(0)), Not(IsEmpty()));
  EXPECT_THAT(table.GetResolvedUri(VmacNumbered(1)), IsEmpty());

  // The question to node 105 was recorded at 5 and has failed, so by 65, after 60 seconds, its
  // entry is worth nothing. It goes first, and no open question is lost.
  table.MarkResolutionFailed(VmacNumbered(105));
  EXPECT_FALSE(table.RecordPendingResolution(VmacNumbered(200), 200, /*now=*/65)) << "that back-off has ended";
  // No failed entry is left, so the oldest open question is given up. The result is its message
  // id, 0, which differs from the empty result above.
  EXPECT_EQ(table.RecordPendingResolution(VmacNumbered(201), 201, /*now=*/65), 0);
}

}  // namespace
}  // namespace QVRBACnetStack
