// The device as a client: the answers to a request that it has sent (clause 5.4.4).
#include "stack/apdu/Pdus.h"
#include "stack/application/ServiceTest.h"
#include "stack/application/processors/answers/AnswerProcessors.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

// Fixture that records what the application is told about a sent request. The completion hook and
// the answer callbacks all append to one string, so a single comparison covers what was told, how
// often and in which order; the result comes before the details of the answer.
class AnswersTest : public ServiceTest {
 protected:
  AnswersTest() {
    BACnetStackSentConfirmedRequests::Hooks hooks;
    hooks.completed = [this](uint32_t, Reliability result) { Tell("result", result); };
    requests.SetHooks(hooks);
    host.callbacks.HookSimpleAck = [this](uint8_t, ConfirmedService service, auto&) { Tell("ack", service); };
    host.callbacks.HookReject = [this](uint8_t, RejectReason reason, auto&) { Tell("reject", reason); };
    host.callbacks.HookAbort = [this](uint8_t, bool, AbortReason reason, auto&) { Tell("abort", reason); };
    host.callbacks.HookError = [this](uint8_t, ConfirmedService, ErrorAnswer error, auto&, auto detail) {
      Tell("error", error.errorCode);
      // Only errors that name the property that failed bring a detail.
      if (detail) Tell("property", detail->property);
    };
  }

  // Takes any enumeration and notes its number. Of the results, BACnet's Reliability has 0 for no
  // fault, 8 for a process error, 10 for a configuration error and 12 for a communication failure.
  void Tell(const std::string& what, auto number) {
    told += what + " " + std::to_string(static_cast<int>(number)) + "; ";
  }

  // Notes a request with the invoke ID 1 as sent to the peer.
  void Await(bool datatypeRefusalsSucceed = false) {
    // Drops what an earlier request in the same test was told.
    told.clear();
    requests.InsertRequest(key, Hex("81 0A 00 04"), {3000, 0}, Instant::Now(host.callbacks), FakeHost::kIpPort);
    requests.TrackRequest(key, /*ownerId=*/1, datatypeRefusalsSucceed);
  }

  // The same for a request of five segments with a proposed window of 2, of which the first has gone.
  void AwaitSegmentAck() {
    // The service parameters take 211 octets, the 200 of data and 11 around them. A segment of 50
    // has 6 octets of header, so it carries 44: four full segments and a last one of 35.
    auto pdu = std::make_unique<BACnetConfirmedRequestPDU>();
    pdu->SetConfirmedRequestAndTakeControl(5, 1,
                                           std::make_unique<BACnetAtomicWriteFileRequest>(1, 0, Hex(Filler(200))));
    auto packet = BACnetPacket::CreateForDataLinkType(DataLinkType::ipv4);
    packet->InsertAPDUAndTakeOwnership(std::move(pdu));
    packet->SetMaxApduLength(50);
    SegmentWindow window;
    // The window starts with segment 0 in it, as if it had just been sent and were waiting for its
    // ack.
    window.segments[0] = packet->CreateSegment(0, 50, 2);
    ASSERT_TRUE(window.segments[0]);
    // Registers the key first, and the segmented state is then started under that key.
    Await();
    requests.StartSegmentedRequest(key, std::move(packet), std::move(window), 2, 5000, Instant::Now(host.callbacks));
  }

  BACnetStackSentConfirmedRequests& requests = host.stack.GetDatabase().GetSentConfirmedRequests();
  // Answers are matched by the invoke ID together with the peer's address.
  const SentConfirmedRequestKey key{1, {Hex(FakeHost::kPeerIpAddress), DataLinkType::ipv4, kLocalNetwork, {}}};
  std::string told;
};

TEST_F(AnswersTest, AnAnswerEndsItsRequestAndIsToldOnce) {
  // The error class can outweigh the code: code 32 gives 10 under class 2 (property) but 12 under
  // class 7 (communication), while code 37 under class 2 gives 8.
  for (const auto& [answer, expected] : std::initializer_list<Exchange>{
           {"20 01 0F", "result 0; ack 15; "},
           {"60 01 03", "result 10; reject 3; "},
           {"60 01 04", "result 8; reject 4; "},
           {"71 01 09", "result 12; abort 9; "},
           {"50 01 0F 91 02 91 20", "result 10; error 32; "},
           {"50 01 0F 91 02 91 25", "result 8; error 37; "},
           {"50 01 0F 91 07 91 20", "result 12; error 32; "},
           {"50 01 10 0E 91 02 91 28 0F 1E 0C 00 00 00 01 19 55 1F", "result 10; error 40; property 85; "},
           {"50 01 1E 1E 0C 00 00 00 01 1E 09 55 1F 2E 91 02 91 2C 2F 1F", "result 8; error 44; property 85; "},
       }) {
    Await();
    // The first two must be ignored: 70 is an abort without the server bit, so it does not come
    // from the answering side, and 60 02 carries another invoke ID. The answer then goes in twice,
    // and the second finds no request left to end.
    ExpectApdus({{"70 01 00", ""}, {"60 02 04", ""}, {answer, ""}, {answer, ""}});
    EXPECT_EQ(told, expected) << answer;
  }
}

// A Complex-ACK whose service ack could not be made is named by its service.
TEST_F(AnswersTest, AnAckWithoutItsServiceAckIsLoggedByItsService) {
  BACnetDataLink* link = host.stack.GetDataLinkLayer().FindDataLinkForNetworkPort(FakeHost::kIpPort);
  ASSERT_TRUE(link);
  BACnetNetworkParameters parameters;
  parameters.SetAnswerToSentRequest(true);
  BACnetStackErrorContainer error;
  const ServiceContext context{host.callbacks, device, *link, parameters, error};
  for (const auto& [service, line] : std::initializer_list<std::pair<ConfirmedService, std::string>>{
           {ConfirmedService::readProperty, "Error: readProperty ack does not exist"},
           {ConfirmedService::readPropertyMultiple, "Error: readPropertyMultiple ack does not exist"},
           {ConfirmedService::auditLogQuery, "Error: auditLogQuery ack does not exist"},
       }) {
    BACnetComplexACKPDU ack;
    // A segment holds raw octets and no decoded ack, which is how the processor comes to find
    // none.
    ASSERT_TRUE(ack.SetComplexAckAsSegment(1, service, Hex("00"), {0, 1, false}));
    log.Take();
    BACnetComplexAckProcessor::Process(context, ack);
    EXPECT_THAT(log.TakeMessages(), testing::ElementsAre(line));
  }
}

TEST_F(AnswersTest, AnUndecodableAnswerIsLeftUnansweredByTheErrorHandling) {
  Await();
  log.Take();
  // An answer that ends after its service choice cannot be decoded, and nothing is sent back for
  // it.
  EXPECT_EQ(host.Ask("30 01 0C"), "");
  EXPECT_THAT(log.Take(), testing::HasSubstr("::QVRBACnetStack::BACnetDataLink::HandleProcessingErrors() in file: "
                                             "src/stack/datalink/BACnetDataLink_Incoming.cpp("));
}

// The unknown network message that this node leaves unanswered says so under the error handling.
TEST_F(AnswersTest, AnUnansweredUnknownNetworkMessageIsALineOfTheErrorHandling) {
  BACnetDataLink* link = host.stack.GetDataLinkLayer().FindDataLinkForNetworkPort(FakeHost::kIpPort);
  ASSERT_TRUE(link);
  BACnetStackErrorContainer error;
  // The error is set by hand, so that the error handling is tested without receiving a frame.
  error.SetError(ErrorClass::services, ErrorCode::unknownNetworkMessage);
  // Either a broadcast or, in the second pass, a message for another network (5) is enough for
  // silence.
  for (const bool broadcast : {true, false}) {
    BACnetNetworkParameters parameters;
    parameters.SetBroadcast(broadcast);
    const auto incoming = BACnetPacket::CreateForDataLinkType(DataLinkType::ipv4);
    if (!broadcast) {
      ASSERT_TRUE(incoming->GetNPDU().SetDestination(5, {}));
    }
    const auto outgoing = BACnetPacket::CreateForDataLinkType(DataLinkType::ipv4);
    log.Take();
    EXPECT_FALSE(link->HandleProcessingErrors(error, parameters, *incoming, *outgoing));
    EXPECT_EQ(ReporterOf(log.Take(), "FYI: Not answering an unknown network layer message type"),
              "QVRBACnetStack::BACnetDataLink::HandleProcessingErrors")
        << broadcast;
  }
}

TEST_F(AnswersTest, AnOwnerMayCountARefusedDatatypeAsSuccess) {
  // Reject reason 3 and error code 9 both refuse a datatype. Without the owner's flag the same
  // reject gives result 10 in the table above.
  for (const char* answer : {"60 01 03", "50 01 0F 91 02 91 09"}) {
    Await(/*datatypeRefusalsSucceed=*/true);
    host.Ask(answer);
    EXPECT_THAT(told, testing::StartsWith("result 0;"));
  }
}

TEST_F(AnswersTest, SegmentAcksMoveTheWindowOfOurRequest) {
  // Here 0C marks a segmented request with more to follow. After it come the max-APDU code 5,
  // invoke ID 1, the sequence number, window 2 and service 7. With 44 octets of data that makes
  // the full 50.
  const auto segment = [](char number) {
    std::string apdu = "0C 05 01 0";
    apdu.push_back(number);
    return apdu.append(" 02 07").append(Filler(44));
  };
  // First octet 08, as nothing follows. It has 34 octets of data and the closing tag 0F.
  const std::string last = "08 05 01 04 02 07" + Filler(34) + " 0F";
  AwaitSegmentAck();
  // A negative ack (43) names the last segment that arrived in order, so sending resumes after it:
  // 01 with a window of 1 brings segment 2 alone. Once segment 4 is acknowledged nothing more is
  // sent, and only then does the simple ack count as the answer.
  ExpectApdus({
      {"41 01 00 14", segment('1') + " | " + segment('2')},  // no more than we proposed
      {"41 01 00 02", ""},                                   // a duplicate
      {"43 01 01 01", segment('2')},
      {"41 01 02 02", segment('3') + " | " + last},
      {"43 01 03 02", last},
      {"41 01 04 02", ""},
      {"20 01 07", ""},
  });
  EXPECT_EQ(told, "result 0; ack 7; ");

  AwaitSegmentAck();
  EXPECT_EQ(host.Ask("20 01 07"), "70 01 02") << "an answer before the request is whole";
  EXPECT_EQ(told, "result 12; abort 2; ");

  // That Abort, when it cannot be sent, is a line of the check that ends the request.
  AwaitSegmentAck();
  // Set only after the request is under way, and in the last step, since it stays on.
  host.sendsFail = true;
  log.Take();
  host.Ask("20 01 07");
  EXPECT_EQ(ReporterOf(log.Take(), "Failed to send the outgoing Abort for SEGMENTED_REQUEST(client)"),
            "QVRBACnetStack::BACnetDataLink::HandleUnexpectedPDUForSegmentingClient");
}

TEST_F(AnswersTest, ASegmentedAnswerIsAcknowledgedSegmentBySegment) {
  // The service ack is cut without regard to its fields: here the object identifier, in the middle
  // segment the property and the opening tag, in the last one the value and the closing tag.
  const std::string first = "3C 01 00 04 0C 0C 00 00 00 01";
  const std::string last = "38 01 02 04 0C 91 00 3F";
  Await();
  // We grant a window of 1. Segment 2 arriving in place of 1 gets a negative ack (42) that repeats
  // 0 as the last good one. After the end a repeated last segment is acknowledged again, but a new
  // first segment or a segment ack gets an abort with reason 2.
  ExpectApdus({
      {first, "40 01 00 01"},
      {last, "42 01 00 01"},
      {"3C 01 01 04 0C 19 4F 3E", "40 01 01 01"},
      {last, "40 01 02 01"},
      {last, "40 01 02 01"},  // the server missed that one
      {first, "70 01 02"},
      {"41 01 00 01", "70 01 02"},
  });
  EXPECT_FALSE(requests.IsRequestOutstanding(key));

  Await();
  // The last segment is acknowledged as received before the whole is decoded. The decoding then
  // fails, so an abort with reason 0 follows and the request ends with 12.
  ExpectApdus({{first, "40 01 00 01"}, {"38 01 01 04 0C FF", "40 01 01 01 | 70 01 00"}});
  EXPECT_EQ(told, "result 12; abort 0; ");
  Await();
  // A simple ack in the middle of a segmented answer does not fit the state, so the request is
  // aborted and the ack is not told.
  ExpectApdus({{first, "40 01 00 01"}, {"20 01 0C", "70 01 02"}});
  EXPECT_EQ(told, "result 12; abort 2; ");
  Await();
  // A device that can only transmit segments must refuse a segmented answer at its first segment.
  // The setting stays changed, so this comes last.
  device.GetSegmentationSettings().supported = Segmentation::segmentedTransmit;
  EXPECT_EQ(host.Ask(first), "70 01 02");
  EXPECT_FALSE(requests.IsRequestOutstanding(key));
}

}  // namespace
}  // namespace QVRBACnetStack
