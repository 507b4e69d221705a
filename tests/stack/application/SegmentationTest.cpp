// The device as a server of segmented requests and answers (clause 5.4.5).
#include "stack/application/ServiceTest.h"

namespace QVRBACnetStack {
namespace {

// A line that the transaction writes, and the method that it names.
struct LineCase {
  std::vector<std::string> before;  // asked first, while sends succeed
  std::string request;              // asked while every send fails
  std::string line;
  std::string reporter;
};

// Clears the log after the setup requests, so their lines cannot match, and lets sends succeed
// again before the 60 seconds that end the transaction. Without that wait the next case would meet
// invoke ID 1 still in use.
void ExpectLinesNamed(FakeHost& host, LogCapture& log, std::span<const LineCase> cases) {
  for (const auto& [before, request, line, reporter] : cases) {
    for (const std::string& earlier : before) host.Ask(earlier);
    log.Take();
    host.sendsFail = true;
    host.Ask(request);
    host.sendsFail = false;
    EXPECT_EQ(ReporterOf(log.Take(), line), "QVRBACnetStack::BACnetRespondingStateMachine::" + reporter) << line;
    host.Advance(60);  // every transaction ends
  }
}

// The Analog Input's name is so long that it takes four segments of 50 octets.
class SegmentedAnswerTest : public ServiceTest {
 protected:
  // The answer is 162 octets: 5 for the object, 2 for the property, 2 for 3E and 3F, 3 for the
  // string's head and 150 letters. A segment carries 45 after its 5-octet header, so three are
  // full and the fourth has 27.
  SegmentedAnswerTest() { host.Serve(kInput, PropertyId::objectName, std::string(150, 'A')); }

  static std::string ReadName(const std::string& header) { return header + " 0C 0C 00 00 00 01 19 4D"; }

  const std::string segment0 = "3C 01 00 01 0C 0C 00 00 00 01 19 4D 3E 75 97 00" + Filler(34);
  const std::string segment1 = "3C 01 01 01 0C" + Filler(45);
  const std::string segment2 = "3C 01 02 01 0C" + Filler(45);
  const std::string segment3 = "38 01 03 01 0C" + Filler(26) + " 3F";
};

// Acknowledging sequence 0 with window 2 releases segments 1 and 2. The negative acknowledgement
// 42 confirms only up to 1, so sending restarts at 2. Once 3 is confirmed, the same
// acknowledgement finds no transaction and gets an Abort.
TEST_F(SegmentedAnswerTest, TheClientsAcknowledgementsMoveTheWindow) {
  ExpectApdus({
      {ReadName("02 00 01"), segment0},
      {"40 01 00 02", segment1 + " | " + segment2},
      {"40 01 00 02", ""},  // a duplicate
      {"42 01 01 02", segment2 + " | " + segment3},
      {"40 01 03 02", ""},
      {"40 01 03 02", "71 01 02"},  // the transaction is over
  });
}

// Four segments are needed. 00 accepts no segmented answer (reason 4), 10 allows two segments
// (reason 1) and 20 allows four. Asking again under an invoke ID in use aborts that transaction,
// so the third try with 20 starts afresh.
TEST_F(SegmentedAnswerTest, AnAnswerThatCannotBeSegmentedIsAborted) {
  ExpectApdus({
      {ReadName("00 00 01"), "71 01 04"},
      {ReadName("02 10 01"), "71 01 01"},
      {ReadName("02 20 01"), segment0},
      {ReadName("02 20 01"), "71 01 00"},
      {ReadName("02 20 01"), segment0},
      {"70 01 00", ""},
  });
  host.Advance(60);
  EXPECT_EQ(host.TakeApdus(), "");

  device.GetSegmentationSettings().maxSegmentsToTransmit = 3;
  EXPECT_EQ(host.Ask(ReadName("02 00 01")), "71 01 01");
  device.GetSegmentationSettings().supported = Segmentation::segmentedReceive;
  EXPECT_EQ(host.Ask(ReadName("02 00 01")), "71 01 04");
}

TEST_F(SegmentedAnswerTest, AnUnacknowledgedSegmentIsSentThreeMoreTimes) {
  host.Ask(ReadName("02 00 01"));
  for (int retry = 0; retry < 3; ++retry) {
    // Five seconds are not enough; the sixth brings the repeat.
    host.Advance(5);
    EXPECT_EQ(host.TakeApdus(), "");
    host.Advance(1);
    EXPECT_EQ(host.TakeApdus(), segment0);
  }
  host.Advance(60);
  EXPECT_EQ(host.TakeApdus(), "");
  EXPECT_EQ(host.Ask("40 01 00 01"), "71 01 02");
}

TEST_F(SegmentedAnswerTest, APeerHoldsAtMostEightTransactions) {
  for (char id = '1'; id <= '8'; ++id) {
    EXPECT_THAT(host.Ask(ReadName(std::string("02 00 0") + id)), testing::StartsWith("3C"));
  }
  // The ninth is refused with reason 9. Aborting the first frees a place, and its invoke ID can be
  // used again.
  ExpectApdus({{ReadName("02 00 09"), "71 09 09"}, {"70 01 00", ""}, {ReadName("02 00 01"), segment0}});
}

TEST_F(SegmentedAnswerTest, AHostsTinyMaxApduLengthEndsTheTransaction) {
  // A segment's header alone takes 5 octets, so neither length leaves room for data, and not even
  // an Abort goes out.
  for (const uint32_t length : {1u, 5u}) {
    host.Serve(kDevice, PropertyId::maxApduLengthAccepted, length);
    EXPECT_EQ(host.Ask(ReadName("02 00 01")), "");
  }
}

// Each line of the transaction names the state handler that wrote it, or the lookup that refused a record.
TEST_F(SegmentedAnswerTest, ALineNamesTheStateThatWritesIt) {
  std::vector<std::string> eight;
  for (char id = '1'; id <= '8'; ++id) eight.push_back(ReadName(std::string("02 00 0") + id));
  // Max APDU code 05 takes the answer in one piece, so that case fails on the plain complexACK.
  // The two cases with eight transactions look for two lines of the same request, one from
  // RunStateMachine and one from the lookup.
  const LineCase cases[] = {
      {{}, ReadName("02 05 01"), "Failed to process outgoing complexACK", "RunAwaitResponseState"},
      {{}, ReadName("00 00 01"), "Failed to process outgoing abort", "RunAwaitResponseState"},
      {{}, ReadName("02 00 01"), "Failed to process outgoing segment", "RunAwaitResponseState"},
      {{ReadName("02 00 01")}, "40 01 00 02", "Failed to process outgoing segment", "RunSegmentedResponseState"},
      {{ReadName("02 00 01")}, "70 02 00", "Abort-PDU from the client names no transaction", "RunStateMachine"},
      {eight, ReadName("02 00 09"), "Failed to get the current state", "RunStateMachine"},
      {eight, ReadName("02 00 09"), "Peer already holds the maximum number of concurrent transactions",
       "GetTransactionCurrentState"},
  };
  ExpectLinesNamed(host, log, cases);
}

// The device's APDU_Timeout is 3 s. Its host serves the Analog Input's Present_Value only after the given seconds,
// during which the stack's timers go on running.
TEST_F(ServiceTest, AnAnswerLaterThanTheApduTimeoutIsAbortedInstead) {
  host.Serve(kDevice, PropertyId::apduTimeout, 3000u);
  // Keeps the original callback: the one installed below calls it, and going through the member
  // instead would call itself.
  const auto serve = host.callbacks.CallbackGetPropertyReal;
  for (const auto& [seconds, answer] : {std::pair{3, "44 41 AC 00 00"}, std::pair{4, "abort 8"}}) {
    // The callback holds what it needs: it stays registered after this loop.
    host.callbacks.CallbackGetPropertyReal =
        [this, serve, seconds, busy = false](const PropertyAddress& address, float& value, ErrorCode& error) mutable {
          // Time passes only on the first call. The flag is set before Advance, so a read made
          // during it does not wait again.
          if (!std::exchange(busy, true)) host.Advance(seconds);
          return serve(address, value, error);
        };
    EXPECT_EQ(host.Read(kInput, PropertyId::presentValue), answer) << seconds << " s";
    EXPECT_EQ(host.TakeApdus(), "") << "the late value is not sent after the Abort";
  }
}

// The late answer's Abort is addressed as an answer is, also to a requester behind a router: not as the request was.
TEST_F(ServiceTest, ALateAnswersAbortIsAddressedAsAnAnswer) {
  host.Serve(kDevice, PropertyId::apduTimeout, 3000u);
  const auto serve = host.callbacks.CallbackGetPropertyReal;
  // Control octet 04 asks for a reply, and the Abort goes out with 00. 0C adds a source, network 5
  // and address 07, which becomes the destination of the answer (20), with hop count FF.
  for (const auto& [request, abort] :
       {std::pair{"01 04", "01 00 71 01 08"}, std::pair{"01 0C 00 05 01 07", "01 20 00 05 01 07 FF 71 01 08"}}) {
    host.callbacks.CallbackGetPropertyReal = [this, serve, busy = false](const PropertyAddress& address, float& value,
                                                                         ErrorCode& error) mutable {
      if (!std::exchange(busy, true)) host.Advance(4);
      return serve(address, value, error);
    };
    EXPECT_EQ(
        host.AskNpdu(std::string(request) + " 00 05 01 0C " + PropertyReferenceHex(kInput, PropertyId::presentValue)),
        abort)
        << request;
  }
  host.callbacks.CallbackGetPropertyReal = serve;
}

// A ReadProperty of the Analog Input's Object_Type, in four segments with a proposed window of 4.
class SegmentedRequestTest : public ServiceTest {
 protected:
  // The data after the 6-octet headers joins to 0C 00 00 00 01 19 4F.
  const std::string segment0 = "0C 05 01 00 04 0C 0C 00";
  const std::string segment1 = "0C 05 01 01 04 0C 00 00";
  const std::string segment2 = "0C 05 01 02 04 0C 01 19";
  const std::string segment3 = "08 05 01 03 04 0C 4F";
  const std::string answer = "30 01 0C 0C 00 00 00 01 19 4F 3E 91 00 3F";
};

// The device's window of 2 overrides the proposed 4. Segment 2 ahead of 1 gets the negative 43,
// which names 0 as the last in order, and must come again. The final segment is acknowledged at
// once, although its window is not full.
TEST_F(SegmentedRequestTest, EachFullWindowIsAcknowledgedAndAGapIsNamed) {
  device.GetSegmentationSettings().maxReceiveWindowSize = 2;
  ExpectApdus({
      {segment0, "41 01 00 02"},
      {segment2, "43 01 00 02"},
      {segment1, ""},
      {segment1, ""},  // a duplicate
      {segment2, "41 01 02 02"},
      {segment3, "41 01 03 02 | " + answer},
  });
}

// Each sequence starts anew under invoke ID 1, so the one before must have ended. In turn come an
// unsegmented request, a SegmentACK, another service choice, a complete request that lacks its
// property (acknowledged, then rejected), a third segment over the limit of 2, and a segment after
// the client's Abort.
TEST_F(SegmentedRequestTest, WhatDoesNotBelongEndsTheTransaction) {
  device.GetSegmentationSettings().maxSegmentsAccepted = 2;
  const Exchange start{segment0, "41 01 00 01"};
  ExpectApdus({start, {"00 05 01 0C 0C 00 00 00 01 19 4F", "71 01 02"}});
  ExpectApdus({start, {"40 01 00 01", "71 01 02"}});
  ExpectApdus({start, {"0C 05 01 01 04 0E 00 00", "71 01 0C"}});
  ExpectApdus({start, {"08 05 01 01 04 0C 00 00 01", "41 01 01 01 | 60 01 05"}});
  ExpectApdus({start, {segment1, "41 01 01 01"}, {segment2, "71 01 01"}});
  ExpectApdus({start, {"70 01 00", ""}, {segment1, "71 01 02"}});

  device.GetSegmentationSettings().supported = Segmentation::segmentedTransmit;
  EXPECT_EQ(host.Ask(segment0), "71 01 04");
}

TEST_F(SegmentedRequestTest, TheNextSegmentIsAwaitedForFourSegmentTimeouts) {
  host.Ask(segment0);
  // A segment after 20 seconds is still taken and restarts the wait; after 21 the transaction is
  // gone and the next segment is a stray.
  host.Advance(20);
  EXPECT_EQ(host.Ask(segment1), "41 01 01 01");
  host.Advance(21);
  EXPECT_EQ(host.Ask(segment2), "71 01 02");
}

TEST_F(SegmentedRequestTest, AnAbortThatCannotBeSentIsLoggedByWhatItAnswers) {
  const struct {
    bool started;  // by the first segment
    std::string request;
    std::string line;
  } cases[] = {
      {false, "40 01 00 01", "Failed to process outgoing abort"},
      {true, "40 01 00 01", "Failed to process outgoing abort invalidApduInThisState"},
      {true, "0C 05 01 01 04 0E 00 00", "Failed to process outgoing abort inconsistentAttributes"},
  };
  for (const auto& [started, request, line] : cases) {
    if (started) host.Ask(segment0);
    log.Take();
    host.sendsFail = true;
    host.Ask(request);
    host.sendsFail = false;
    // Matching the end keeps the first case apart: its line names no reason, and a search within
    // the line would accept the other two as well.
    EXPECT_THAT(log.TakeMessages(), testing::Contains(testing::EndsWith(line))) << request;
  }
}

TEST_F(SegmentedRequestTest, ALineNamesTheStateThatWritesIt) {
  device.GetSegmentationSettings().maxSegmentsAccepted = 2;
  // The third case first spends the four Aborts that strays get at once, so its fifth segment
  // meets the suppression.
  const LineCase cases[] = {
      {{}, segment0, "Failed to process outgoing SegmentACK", "RunIdleState"},
      {{}, segment1, "Failed to process outgoing abort", "RunIdleState"},
      {{segment1, segment1, segment1, segment1}, segment1, "Suppressing the Abort for a stray", "RunIdleState"},
      {{segment0},
       "08 05 01 01 04 0C 00 00 01",
       "Failed to reassemble the received segmented request",
       "RunSegmentedRequestState"},
      {{segment0, segment1}, segment2, "would exceed Max_Segments_Accepted", "RunSegmentedRequestState"},
      {{segment0}, segment2, "Failed to process outgoing negative SegmentACK", "RunSegmentedRequestState"},
  };
  ExpectLinesNamed(host, log, cases);
}

// Segments and SegmentACKs draw on one allowance: three segments and a SegmentACK use up the four,
// and the fifth stray goes unanswered. A second later there is one more Abort, and the stray after
// it gets none.
TEST_F(SegmentedRequestTest, StraysAreAnsweredFourAtOnceAndThenOneASecond) {
  const Exchange answered{segment1, "71 01 02"};
  ExpectApdus({answered, answered, answered, {"40 01 00 01", "71 01 02"}, {segment1, ""}});
  host.Advance(1);
  ExpectApdus({answered, {"40 01 00 01", ""}});
}

}  // namespace
}  // namespace QVRBACnetStack
