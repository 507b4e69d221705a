#include <array>

#include "TransportFixture.h"
#include "hub/sc_transport/ScStackGlue.h"
#include "hub/support/LoopbackEnds.h"

namespace {

using namespace testing;

class DataPath : public TransportFixture {
 protected:
  /// Ticks as the main loop does, with a stack that sends every frame on to one connection: a pass stops at a
  /// backlog, and one that ticks long writes and reads as it goes.
  void RelayTo(const std::string& name) {
    tick_ = [this, name] {
      ScReceivedFrame frame;
      for (int tick = 1; tick <= 1024 && !hub_.HasTransmitBacklog() && hub_.PopReceivedFrame(frame); ++tick) {
        hub_.SendFrame(name, frame.payload);
        if (tick % 16 == 0) hub_.ServiceDataPath();
      }
    };
  }

  static std::string Burst(int count, const std::string& filler = "") {
    std::string octets;
    for (int number = 0; number < count; ++number) octets += RawClient::Frame(std::to_string(number) + filler);
    return octets;
  }
};

TEST_F(DataPath, TakesWholeBinaryMessagesUpToTheCeiling) {
  hub_.SetIngressCeiling(6144);
  RawClient device = Join();
  device.Send(std::string(6145, 'x'));
  device.Send(std::string(6144, 'y'));
  device.Write(RawClient::Frame("in ", RawClient::kBinary) + RawClient::Frame("three ", RawClient::kContinuation) +
               RawClient::Frame("parts", RawClient::kFinal | RawClient::kContinuation));
  EXPECT_EQ(NextFrame(hub_), std::string(6144, 'y'));
  EXPECT_EQ(NextFrame(hub_), "in three parts");

  device.Write(RawClient::Frame("text", RawClient::kText));
  EXPECT_EQ(device.Receive(), "close 1003 binary only");
  EXPECT_EQ(hub_.GetStats().framesReceived, 2U);
  EXPECT_EQ(hub_.GetStats().octetsReceived, 6144U + 14);
}

// One longer than a BVLC-SC message can be is no message, however it is cut up: it never ends until it is closed.
TEST_F(DataPath, DiscardsAMessageAboveTheCeilingAndClosesOneAboveAnyBvlcMessage) {
  hub_.SetIngressCeiling(6144);
  RawClient device = Join();
  const std::string fragment(4369, 'x');  // 15 of them make 65535 octets, the longest that a BVLC-SC message can be
  std::string message = RawClient::Frame(fragment, RawClient::kBinary);
  for (int more = 1; more < 14; ++more) message += RawClient::Frame(fragment, RawClient::kContinuation);
  device.Write(message + RawClient::Frame(fragment, RawClient::kFinal | RawClient::kContinuation));
  device.Send("kept");
  EXPECT_EQ(NextFrame(hub_), "kept");

  // Its octet after those, with no more behind it to make the close a reset.
  device.Write(message + RawClient::Frame(fragment, RawClient::kContinuation) +
               RawClient::Frame("x", RawClient::kContinuation));
  EXPECT_EQ(device.Receive(), "close 1009 message too long");
  EXPECT_EQ(hub_.GetStats().framesReceived, 1U);
}

TEST_F(DataPath, RelaysABurstWholeAndInOrder) {
  RawClient sender = Join();
  RawClient receiver = Join();
  RelayTo(Name(2));
  for (const auto& [count, filler] : {std::pair{20000, std::string()}, {200, std::string(1400, 'x')}}) {
    sender.Write(Burst(count, filler));
    for (int number = 0; number < count; ++number) ASSERT_EQ(receiver.Receive(), std::to_string(number) + filler);
  }
  EXPECT_EQ(hub_.GetStats().framesSent, 20200U);
  EXPECT_EQ(hub_.GetStats().disconnects, 0U);
}

// A broadcast costs a write to every device: when writing takes long, a pass writes a share of them, the rest go first
// in the next, and nothing more is sent meanwhile.
TEST_F(DataPath, WritesInTurnWhenWritingTakesLong) {
  std::vector<RawClient> devices;
  for (int count = 0; count < 40; ++count) devices.push_back(Join());
  for (int number = 1; number <= 40; ++number) ASSERT_TRUE(Send(hub_, Name(number), std::to_string(number)));
  clockStep_ = std::chrono::milliseconds(1);  // The share is the writes of 2 ms, and the clock is read every 16.
  hub_.ServiceDataPath();
  EXPECT_EQ(hub_.GetStats().framesSent, 32U);
  EXPECT_TRUE(hub_.HasTransmitBacklog());
  ASSERT_TRUE(Send(hub_, Name(1), "again"));
  hub_.ServiceDataPath();
  EXPECT_EQ(hub_.GetStats().framesSent, 41U);
  EXPECT_FALSE(hub_.HasTransmitBacklog());
  clockStep_ = {};
  for (int number = 1; number <= 40; ++number) EXPECT_EQ(devices[number - 1].Receive(), std::to_string(number));
  EXPECT_EQ(devices[0].Receive(), "again");
}

TEST_F(DataPath, TakesEveryRecordThatArrivesInOneSegment) {
  RawClient device = Join();
  device.SendTogether({"one", "two", "three"});
  EXPECT_EQ(NextFrame(hub_), "one");
  EXPECT_EQ(NextFrame(hub_), "two");
  EXPECT_EQ(NextFrame(hub_), "three");
}

// Records that came together wait in OpenSSL, where poll does not see them, also behind one that gives no payload.
TEST_F(DataPath, TakesAFrameBehindARecordWithoutPayload) {
  RawClient device = Join();
  const std::string frame = RawClient::Frame("header written apart");
  device.WriteTogether({frame.substr(0, 6), frame.substr(6)});
  EXPECT_EQ(NextFrame(hub_), "header written apart");
  device.WriteTogether({RawClient::Frame("", RawClient::kFinal | RawClient::kPing), RawClient::Frame("after a ping")});
  EXPECT_EQ(NextFrame(hub_), "after a ping");
}

TEST_F(DataPath, StopsReadingAFloodingPeerButNotTheOthers) {
  RawClient flooder = Join();
  RawClient other = Join();
  flooder.Write(Burst(64));
  ASSERT_TRUE(RunUntil([&] { return hub_.WaitingFrames(Name(1)) == 64; }));
  flooder.Send("held back");

  for (int popped = 0; popped < 31; ++popped) NextFrame(hub_);
  other.Send("passes");
  ASSERT_TRUE(RunUntil([&] { return hub_.WaitingFrames(Name(2)) == 1; }));
  EXPECT_EQ(hub_.WaitingFrames(Name(1)), 33U);

  // The flooder's turn began with its 64 frames waiting and takes 32 of them.
  EXPECT_EQ(NextFrame(hub_), "31");
  EXPECT_EQ(NextFrame(hub_), "passes") << "another's frame waits no longer than the rest of the flooder's turn";
  EXPECT_TRUE(RunUntil([&] { return hub_.WaitingFrames(Name(1)) == 33; }));
}

TEST_F(DataPath, ClosesThePeerThatOverfillsTheReceiveQueue) {
  std::vector<RawClient> devices;
  for (int count = 0; count < 12; ++count) devices.push_back(Join());
  for (RawClient& device : devices) device.Write(Burst(440));  // All are read in one pass, before any pause.

  ASSERT_TRUE(RunUntil([&] { return hub_.GetStats().framesReceived == 5120; }));
  int closed = 0;
  for (int number = 1; number <= 12; ++number) {
    if (hub_.WaitingFrames(Name(number)) == 440) continue;
    EXPECT_EQ(devices[number - 1].Receive(), "close 1008 receive queue full");
    ++closed;
  }
  EXPECT_EQ(closed, 1);
}

TEST_F(DataPath, DropsAPeerThatStopsReadingAndNoOther) {
  const RawClient stuck = Join();
  RawClient healthy = Join();
  const std::string message(1500, 'x');
  // What the hub's socket holds goes on to the device until its buffer is full, which on a busy machine can be some
  // time after the hub wrote it: the frames that overfill the queue are sent only once it is, so that the close frame
  // finds no room either.
  const int hubEnd = LoopbackEnds::ServerEndOf(stuck.Socket());
  ASSERT_TRUE(RunUntil([&] {
    if (LoopbackEnds::Unsent(hubEnd) == 0) Send(hub_, Name(1), message);
    return LoopbackEnds::Stalled(hubEnd);
  }));
  while (Send(hub_, Name(1), message)) hub_.Service();
  EXPECT_EQ(hub_.GetStats().transmitQueueOverflows, 1U);
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 0");
  // It takes nothing more, so the close frame cannot be written either.
  EXPECT_EQ(Events().back(),
            "disconnected: the hub ended it, but its close frame never left (close code 1008, transmit queue full)");

  for (int number = 0; number < 200; ++number) ASSERT_TRUE(Send(hub_, Name(2), std::to_string(number)));
  for (int number = 0; number < 200; ++number) ASSERT_EQ(healthy.Receive(), std::to_string(number));
}

TEST_F(DataPath, CatchesUpWithAPeerThatReadsLate) {
  RawClient device = Join();
  const std::string filler(1500, 'x');
  int sent = 0;
  while (hub_.GetStats().framesSent + 40 > static_cast<uint64_t>(sent)) {
    ASSERT_TRUE(Send(hub_, Name(1), std::to_string(sent++) + filler));
    hub_.Service();
  }
  for (int number = 0; number < sent; ++number) ASSERT_EQ(device.Receive(), std::to_string(number) + filler);
}

TEST_F(DataPath, AStatusNeverOvertakesItsOwnConnectionsFrames) {
  Join().Send("last words");
  ASSERT_TRUE(RunUntil([&] { return hub_.GetStats().disconnects == 1; }));
  Join();
  EXPECT_EQ(NextStatus(hub_), Name(2) + " 3 0");

  ScStatusEvent event;
  EXPECT_FALSE(hub_.PopStatusEvent(event));
  EXPECT_EQ(NextFrame(hub_), "last words");
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 0");
}

TEST_F(DataPath, GlueNeverOverrunsTheStacksBuffers) {
  RawClient device = Join();
  device.Write(RawClient::Frame("too long") + RawClient::Frame("name") + RawClient::Frame("fits"));
  ASSERT_TRUE(RunUntil([&] { return hub_.WaitingFrames(Name(1)) == 3; }));

  ScStackGlue glue(hub_, 2);
  std::array<uint8_t, 4> message;
  std::array<uint8_t, 255> name, uri;
  uint8_t nameLength = 0, uriLength = 0;
  uint32_t port = 0;
  const auto receive = [&](size_t stringCapacity) {
    return glue.ReceiveMessageForPort(message.data(), message.size(), name.data(), &nameLength, uri.data(), &uriLength,
                                      static_cast<uint8_t>(stringCapacity), &port);
  };
  EXPECT_EQ(receive(255), 0);
  EXPECT_EQ(receive(Name(1).size() - 1), 0);
  ASSERT_EQ(receive(Name(1).size()), 4);
  EXPECT_EQ(std::string(uri.begin(), uri.begin() + uriLength), uri_);

  EXPECT_EQ(glue.SendMessageForPort(message.data(), 4, name.data(), nameLength, port + 1), 0);
  EXPECT_EQ(glue.SendMessageForPort(message.data(), 4, name.data(), nameLength - 1, port), 0);
  EXPECT_EQ(glue.SendMessageForPort(message.data(), 4, name.data(), nameLength, port), 4);
  EXPECT_EQ(device.Receive(), "fits");
}

TEST_F(DataPath, GlueNamesWhoSentTheFrameBeingHandled) {
  RawClient device = Join();
  // A Connect-Request, which names the device's VMAC; then a message that another hub relayed, with the VMAC of the
  // node that sent it.
  const std::string request = std::string("\x06\x00\x00\x01\x02\x00\x00\x00\x00\x07", 10) + std::string(20, '\0');
  const std::string relayed("\x01\x08\x00\x02\x02\x00\x00\x00\x00\x09\x01\x00", 12);
  device.Write(RawClient::Frame(request) + RawClient::Frame(relayed));
  ASSERT_TRUE(RunUntil([&] { return hub_.WaitingFrames(Name(1)) == 2; }));

  ScStackGlue glue(hub_, 2);
  std::array<uint8_t, 64> message;
  std::array<uint8_t, 255> name;
  uint8_t nameLength = 0;
  uint32_t port = 0;
  const auto receive = [&] {
    return glue.ReceiveMessageForPort(message.data(), message.size(), name.data(), &nameLength, nullptr, nullptr, 255,
                                      &port);
  };
  EXPECT_EQ(glue.SenderOfHandledFrame(), "");
  ASSERT_EQ(receive(), request.size());
  EXPECT_THAT(glue.SenderOfHandledFrame(),
              StartsWith(R"(device VMAC 02:00:00:00:00:07, certificate CN "device", 127.0.0.1:)"));
  EXPECT_THAT(glue.BriefSenderOfHandledFrame(), MatchesRegex(R"(02:00:00:00:00:07 127\.0\.0\.1:[0-9]+ "device")"));
  ASSERT_EQ(receive(), relayed.size());
  EXPECT_THAT(glue.SenderOfHandledFrame(),
              MatchesRegex(R"(node VMAC 02:00:00:00:00:09 through device at 127\.0\.0\.1:[0-9]+ \(connection 1\) )"
                           R"(\(certificate CN "device"\))"));
  EXPECT_THAT(glue.BriefSenderOfHandledFrame(),
              MatchesRegex(R"(02:00:00:00:00:09 through 127\.0\.0\.1:[0-9]+ "device")"));
}

TEST_F(DataPath, OnlyTheRegisteredGlueIsUsedAndOnlyWhileItLives) {
  {
    ScStackGlue glue(hub_, 2);
    RegisterScStackGlue(glue);
    EXPECT_EQ(ScStackGlue::GetRegistered(), &glue);
    { ScStackGlue other(hub_, 2); }
    EXPECT_EQ(ScStackGlue::GetRegistered(), &glue);
  }
  EXPECT_EQ(ScStackGlue::GetRegistered(), nullptr);
}

}  // namespace
