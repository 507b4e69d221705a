/*
 * Checks the client side of confirmed requests: the table of sent requests with its retries, the
 * allocation of invoke ids, and the reassembly of segmented answers. The fixture replaces the
 * clock and the sending callback, and each callback appends a time-stamped event, so a test can
 * compare a whole timeline as text. Time moves only when a test changes the clock, and timeouts
 * take effect only when Loop is called after that.
 */
#include <gmock/gmock.h>

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/transaction/ClientTransactions.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using InsertResult = BACnetStackSentConfirmedRequests::InsertResult;
using Result = BACnetStackReceivedSegmentedResponses::Result;

class ClientTables : public testing::Test {
 protected:
  ClientTables() {
    callbacks.CallbackGetSystemTime = [this] { return now; };
    // Returning 0 reports a failed send; any other result is the number of octets sent.
    callbacks.CallbackSendMessageForPort = [this](Octets frame, Octets peer, uint32_t, bool broadcast) -> size_t {
      Note(sendsFail ? "failed" : broadcast ? "broadcast" : "to " + ToHex(peer));
      return sendsFail ? 0 : frame.size();
    };
    callbacks.HookTimeout = [this](uint8_t, const PeerFields&) { Note("timeout"); };
  }

  void Note(const std::string& event) { events.push_back(std::to_string(now) + " " + event); }
  InsertResult Insert(const SentConfirmedRequestKey& request, uint8_t retries = 3) {
    // The clock counts seconds and the timeout milliseconds, so 10'000 makes a request recorded at
    // 100 due at 110.
    return requests.InsertRequest(request, Hex("01 04 00 05 01 0C"), {10'000, retries}, {now}, 1);
  }
  void Advance(int seconds) {
    while (seconds-- > 0) {
      // Loop runs after every single second, so each event carries the exact second at which it
      // fell due; one large jump would blur the timeline.
      ++now;
      requests.Loop(callbacks);
    }
  }
  Result Receive(uint8_t number, std::string_view payload, bool moreFollows, const DataAttributes& attributes = {}) {
    BACnetComplexACKPDU segment;
    segment.SetComplexAckAsSegment(1, ConfirmedService::atomicWriteFile, Hex(payload), {number, 1, moreFollows});
    outcome = responses.ProcessIncomingSegment(key, segment, {now}, attributes);
    return outcome.result;
  }

  // Declared first, so it is built before the tables and destroyed after them.
  LogCapture quiet;
  BACnetStackCallbacks callbacks;
  uint64_t now = 100;
  bool sendsFail = false;
  std::vector<std::string> events;
  const SentConfirmedRequestKey key{1, {Hex("0A"), DataLinkType::mstp, kLocalNetwork, {}}};
  BACnetStackSentConfirmedRequests requests;
  BACnetStackReceivedSegmentedResponses responses;
  BACnetStackReceivedSegmentedResponses::Outcome outcome;
};

TEST_F(ClientTables, AnUnansweredRequestIsSentAgainUntilItsRetriesAreSpent) {
  Insert(key);
  Advance(100);
  // Three retries follow at intervals of ten seconds, and the last one gets its own full wait
  // before the timeout at 140.
  EXPECT_THAT(events, ElementsAre("110 to 0A", "120 to 0A", "130 to 0A", "140 timeout"));
}

TEST_F(ClientTables, FailedSendsSpendNoRetryButDoNotGoOnForEver) {
  Insert(key, 1);
  sendsFail = true;
  Advance(100);
  // One allowed retry tolerates two failed sends; the third due time ends the request instead of
  // trying again.
  EXPECT_THAT(events, ElementsAre("110 failed", "120 failed", "130 timeout"));
}

TEST_F(ClientTables, FailedSendsEndEvenTheLargestNumberOfRetries) {
  Insert(key, 255);
  sendsFail = true;
  Advance(3000);
  // 255 retries allow 256 failed sends, the last at 100 + 256 * 10 = 2660, and then the timeout. A
  // failure count held in eight bits would wrap to 0 at 256 and never end the request.
  ASSERT_EQ(events.size(), 257u);
  EXPECT_EQ(events[255], "2660 failed");
  EXPECT_EQ(events[256], "2670 timeout");
}

TEST_F(ClientTables, ADeviceThatMayNoLongerInitiateIsNotRetriedAndItsOwnerIsTold) {
  BACnetStackSentConfirmedRequests::Hooks hooks;
  hooks.mayInitiate = [](uint32_t) { return false; };
  hooks.completed = [this](uint32_t, Reliability result) {
    Note("result " + std::to_string(static_cast<int>(result)));
  };
  requests.SetHooks(hooks);
  Insert(key);
  requests.SetDeviceInstance(key, 7);
  requests.TrackRequest(key, 99, false);
  requests.MarkInternal(key);
  Advance(100);
  // The refusal shows at the first due time: nothing is sent and HookTimeout is not called, but
  // the completion hook gets its result.
  EXPECT_THAT(events, ElementsAre("110 result 12"));
  // Because the request was marked internal, its key can also be fetched here after it has ended.
  EXPECT_EQ(requests.TakeInternalTimeout(), key);
}

TEST_F(ClientTables, ARequestWithoutARouterIsBroadcastUntilOneRelaysAnAnswer) {
  // The peer is address 0B on network 5 with no router address yet, so a retry has nobody to go to
  // directly and is broadcast.
  const auto behindRouter = BACnetStackNetworkKey::Routed({}, DataLinkType::mstp, 5, Hex("0B"));
  Insert({1, behindRouter});
  Advance(10);
  // The answer's key differs from the recorded one by router 0C. The table must still match the
  // two and take over the router, which the retry at 120 then uses.
  EXPECT_TRUE(requests.AdoptRelayedAnswer({1, behindRouter.Via(Hex("0C"))}));
  Advance(10);
  EXPECT_THAT(events, ElementsAre("110 broadcast", "120 to 0C"));
}

TEST_F(ClientTables, OnePeerHoldsOneRequestForEachInvokeId) {
  BACnetStackInvokeIds ids;
  EXPECT_EQ(Insert({*ids.GetInvokeId(key.peer), key.peer}), InsertResult::recorded);
  // With the insert above this makes 256 requests, one for each value of the eight-bit invoke id.
  for (int count = 1; count < 256; ++count)
    ASSERT_EQ(Insert({*ids.GetInvokeId(key.peer), key.peer}), InsertResult::recorded);
  // Invoke id 1 is already in use as well, but the full peer is reported before the duplicate.
  EXPECT_EQ(Insert(key), InsertResult::peerLimit);
  requests.CompleteRequest({2, key.peer}, true);
  // Completing id 2 makes room, so the same insert now gets as far as the duplicate check.
  EXPECT_EQ(Insert(key), InsertResult::duplicate);
}

TEST_F(ClientTables, ARequestWithoutAPeerOrAFrameIsNotRecorded) {
  quiet.Take();
  EXPECT_EQ(requests.InsertRequest(key, {}, {10'000, 3}, {now}, 1), InsertResult::incomplete);
  EXPECT_EQ(requests.InsertRequest({1, {}}, Hex("01"), {10'000, 3}, {now}, 1), InsertResult::incomplete);
  EXPECT_THAT(quiet.TakeMessages(),
              ElementsAre("Error: Message does not exist", "Error: Connection string does not exist"));
}

// A retry and the checks before it are steps of Loop; a refused segment is one of ProcessIncomingSegment.
TEST_F(ClientTables, ALineNamesThePassOrTheSegmentThatWritesIt) {
  Insert(key);
  sendsFail = true;
  Advance(10);
  EXPECT_EQ(ReporterOf(quiet.Take(), "Failed to send a retry attempt"),
            "QVRBACnetStack::BACnetStackSentConfirmedRequests::Loop");

  // This table holds no requests, yet Loop still reports the absent callback.
  BACnetStackSentConfirmedRequests silent;
  silent.Loop(BACnetStackCallbacks{});
  EXPECT_EQ(ReporterOf(quiet.Take(), "CallbackSendMessageForPort does not exist"),
            "QVRBACnetStack::BACnetStackSentConfirmedRequests::Loop");

  const std::string processing = "QVRBACnetStack::BACnetStackReceivedSegmentedResponses::ProcessIncomingSegment";
  Receive(5, "0A", true);
  EXPECT_EQ(ReporterOf(quiet.Take(), "with no in-progress reassembly"), processing);
  Receive(0, "0A", true);
  // Segment 1 is skipped, so segment 2 is refused and the log names a negative ack.
  Receive(2, "0A", true);
  EXPECT_EQ(ReporterOf(quiet.Take(), "negative ack naming"), processing);
}

TEST(InvokeIds, ThePeerServedLongestAgoMakesRoomAndStartsAfresh) {
  BACnetStackInvokeIds ids;
  // A fixed seed makes the starting ids repeatable, which the inequality at the end relies on.
  ids.Seed(1);
  const auto next = [&](uint16_t network) {
    return ids.GetInvokeId({Hex("07"), DataLinkType::mstp, network, {}}).value();
  };
  const uint8_t kept = next(0);
  const uint8_t forgotten = next(1);
  for (uint16_t network = 2; network < BACnetStackInvokeIds::kMaxPeers; ++network) next(network);
  // Using peer 0 again makes peer 1 the one served longest ago, so the new peer below displaces
  // peer 1 and peer 0 goes on counting.
  EXPECT_EQ(next(0), static_cast<uint8_t>(kept + 1));

  next(BACnetStackInvokeIds::kMaxPeers);
  EXPECT_EQ(next(0), static_cast<uint8_t>(kept + 2));
  EXPECT_NE(next(1), static_cast<uint8_t>(forgotten + 1));
}

TEST_F(ClientTables, SegmentsAreTakenInOrderOnly) {
  EXPECT_EQ(Receive(5, "0A", true), Result::unexpected);
  EXPECT_EQ(Receive(0, "0A", true), Result::accepted);
  // A gap does not end the reassembly: segment 1 is still accepted afterwards, and then segment 2
  // completes it.
  EXPECT_EQ(Receive(2, "02", false), Result::outOfOrder);
  EXPECT_EQ(outcome.lastSequenceNumber, 0);
  EXPECT_EQ(Receive(1, "01", true), Result::accepted);
  ASSERT_EQ(Receive(2, "02", false), Result::complete);
  EXPECT_EQ(Encoded(*outcome.ack), "0A 01 02");
  // The final segment is remembered for less than five seconds, so a repeat is recognised at four
  // and no longer at five.
  EXPECT_TRUE(responses.IsDuplicateFinalSegment(key, 2, {now + 4}));
  EXPECT_FALSE(responses.IsDuplicateFinalSegment(key, 2, {now + 5}));
}

TEST_F(ClientTables, AReassemblyEndsAtItsLimits) {
  responses.SetLimits(20'000, 2);
  Receive(0, "0A", true);
  Receive(1, "01", true);
  // The limit is two segments, so the third overflows even though it is the last one.
  EXPECT_EQ(Receive(2, "02", false), Result::overflow);

  const DataAttribute securePath{1, true, {}};
  const DataAttribute optional{31, false, {7}};
  Receive(0, "0A", true, {optional, securePath});
  // The second segment lacks the attribute whose flag is true, which breaks the reassembly. Below,
  // leaving out the one whose flag is false does no harm.
  EXPECT_EQ(Receive(1, "01", true, {optional}), Result::inconsistent);

  Receive(0, "0A", true, {optional, securePath});
  EXPECT_EQ(Receive(1, "01", true, {securePath}), Result::accepted);
  // The 20'000 millisecond limit runs from the last accepted segment: nothing expires after 19
  // seconds, and the reassembly does after 20.
  now += 19;
  EXPECT_FALSE(responses.Loop(callbacks));
  ++now;
  EXPECT_TRUE(responses.Loop(callbacks));
}

}  // namespace
}  // namespace QVRBACnetStack
