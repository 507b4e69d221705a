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

  static constexpr bool kToAll = true;
  static constexpr bool kToOne = false;
  static inline const std::string kFiller = std::string(1500, 'x');

  /// An Encapsulated-NPDU as the hub relays it from the device with VMAC 04:00:00:00:00:02: to every device, or to the
  /// one that it is sent to, which it names by no VMAC.
  static std::string Relayed(std::string_view payload, bool toAll) {
    std::string frame = {'\x01', toAll ? '\x0C' : '\x08', '\x00', '\x01', '\x04', '\x00', '\x00', '\x00', '\x00',
                         '\x02'};
    if (toAll) frame += std::string(6, '\xFF');
    return frame.append(payload);
  }

  /// Sends a device broadcasts until the hub leaves one out: its socket holds no more, and 64 frames wait for it.
  void FillSocketOf(const std::string& name) {
    const uint64_t leftOut = hub_.GetStats().broadcastsDropped;
    while (hub_.GetStats().broadcastsDropped == leftOut) {
      ASSERT_TRUE(Send(hub_, name, Relayed(kFiller, kToAll)));
      hub_.Service();
    }
  }

  static bool IsFiller(const std::string& frame) {
    return frame == Relayed(kFiller, kToAll) || frame == Relayed(kFiller, kToOne);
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

// The copies of a broadcast go to many destinations, none with a backlog of its own: what one pass sends before it
// writes is bounded all the same, so that the writes, the web port and the others' frames come between.
TEST_F(DataPath, SendsAtMostABoundOfFramesBetweenWrites) {
  constexpr int kDevices = 133;  // 31 frames for each, one short of a backlog, make more than 4096
  hub_.SetConnectionLimits(std::chrono::seconds(10), kDevices);
  std::vector<RawClient> devices;
  for (int count = 0; count < kDevices; ++count) devices.push_back(Join());
  ASSERT_EQ(hub_.GetStats().connects, static_cast<uint64_t>(kDevices));
  int sent = 0;
  for (int frame = 0; frame < 31 && !hub_.HasTransmitBacklog(); ++frame) {
    for (int number = 1; number <= kDevices && !hub_.HasTransmitBacklog(); ++number) {
      ASSERT_TRUE(Send(hub_, Name(number), "copy"));
      ++sent;
    }
  }
  EXPECT_EQ(sent, 4096);
  hub_.ServiceDataPath();
  EXPECT_FALSE(hub_.HasTransmitBacklog());
  EXPECT_EQ(hub_.GetStats().framesSent, 4096U);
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

// Reading stops only after a pass, so a dozen flooders fill the queue in one: the one that then holds more than its
// share is closed, and a device that sends one frame meanwhile is paused, not closed.
TEST_F(DataPath, ClosesThePeerThatOverfillsTheReceiveQueueAndNoLightOne) {
  std::vector<RawClient> devices;
  for (int count = 0; count < 13; ++count) devices.push_back(Join());
  for (int number = 0; number < 12; ++number) devices[number].Write(Burst(440));  // All read in one pass.

  ASSERT_TRUE(RunUntil([&] { return hub_.GetStats().disconnects == 1; }));
  EXPECT_GE(hub_.GetStats().framesReceived, 5120U);
  constexpr size_t kShare = 5120 / 13;
  int closed = 0;
  for (int number = 1; number <= 12; ++number) {
    if (hub_.WaitingFrames(Name(number)) == 440) continue;
    EXPECT_EQ(hub_.WaitingFrames(Name(number)), kShare);
    EXPECT_EQ(devices[number - 1].Receive(), "close 1008 receive queue full");
    ++closed;
  }
  EXPECT_EQ(closed, 1);

  devices[12].Send("light");
  ASSERT_TRUE(RunUntil([&] { return hub_.WaitingFrames(Name(13)) == 1; }));
  EXPECT_EQ(hub_.GetStats().disconnects, 1U);
}

// A device that reads more slowly than the others send loses broadcasts, which BACnet does not confirm, and keeps its
// connection and every unicast; the others get everything.
TEST_F(DataPath, LeavesOutBroadcastsForASlowReaderAndKeepsItsUnicasts) {
  hub_.SetConnectionLimits(std::chrono::seconds(0), 0);  // Its clock runs for minutes, and they send nothing.
  RawClient slow = Join();
  RawClient quick = Join();
  FillSocketOf(Name(1));
  for (int number = 0; number < 150; ++number) {
    for (int copy = 0; copy < 4; ++copy) {
      ASSERT_TRUE(Send(hub_, Name(1), Relayed("b", kToAll)));
      ASSERT_TRUE(Send(hub_, Name(2), Relayed("b", kToAll)));
    }
    ASSERT_TRUE(Send(hub_, Name(1), Relayed(std::to_string(number), kToOne)));
    hub_.Service();
  }
  for (int number = 0; number < 600; ++number) ASSERT_EQ(quick.Receive(), Relayed("b", kToAll));

  const ScTransportStats stats = hub_.GetStats();
  EXPECT_GT(stats.broadcastsDropped, 600U);
  EXPECT_EQ(stats.unicastsDropped, 0U);
  EXPECT_EQ(stats.transmitQueueOverflows, 0U);
  internal::CaptureStderr();
  now_ += std::chrono::minutes(1);
  hub_.Service();
  EXPECT_THAT(
      internal::GetCapturedStderr(),
      ContainsRegex("SC: device at 127.0.0.1:[0-9]+ \\(connection 1\\) reads more slowly than it is sent: [0-9]+ "
                    "broadcasts for it were left out, the last from VMAC 04:00:00:00:00:02 \\([0-9]+ for 1 "
                    "device\\(s\\) in all"));
  EXPECT_THAT(*hub_.GetPeers(), ElementsAre(Field(&ScPeerInfo::broadcastsDropped, stats.broadcastsDropped),
                                            Field(&ScPeerInfo::broadcastsDropped, 0U)));

  // Every unicast comes, in order, once it reads again.
  for (int next = 0; next < 150;) {
    const std::string frame = slow.Receive();
    if (frame == Relayed("b", kToAll) || IsFiller(frame)) continue;
    ASSERT_EQ(frame, Relayed(std::to_string(next++), kToOne));
  }
  EXPECT_EQ(hub_.GetStats().disconnects, 0U);
}

// Past their own, larger room even unicasts are left out: a receiver that never reads holds bounded memory until it is
// closed, which happens only once it has taken nothing at all for a minute. One that takes a little meanwhile stays.
TEST_F(DataPath, ClosesOnlyAPeerThatTakesNothingForAMinute) {
  hub_.SetConnectionLimits(std::chrono::seconds(0), 0);  // Its clock runs for minutes, and they send nothing.
  RawClient stuck = Join();
  RawClient slow = Join();
  FillSocketOf(Name(1));
  FillSocketOf(Name(2));
  for (int number = 0; number < 300; ++number) {
    ASSERT_TRUE(Send(hub_, Name(1), Relayed(kFiller, kToOne)));
    ASSERT_TRUE(Send(hub_, Name(2), Relayed(kFiller, kToOne)));
  }
  EXPECT_EQ(hub_.GetStats().unicastsDropped, 2 * (64 + 300 - 256U));

  now_ += std::chrono::seconds(1);
  hub_.Service();  // sees what each has taken so far
  for (int second = 1; second < 60; ++second) {
    now_ += std::chrono::seconds(1);
    hub_.Service();
    if (second % 20 == 0) {  // enough to open the window of a loopback socket
      for (int frame = 0; frame < 100; ++frame) ASSERT_TRUE(IsFiller(slow.Receive()));
    }
  }
  EXPECT_EQ(hub_.GetStats().transmitQueueOverflows, 0U) << "a close was asked for before the minute was out";
  EXPECT_EQ(hub_.GetStats().disconnects, 0U);
  now_ += std::chrono::seconds(1);
  hub_.Service();
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 0");
  EXPECT_EQ(Events().back(),
            "disconnected: the hub ended it, but its close frame never left (close code 1008, transmit queue full)");
  EXPECT_EQ(hub_.GetStats().transmitQueueOverflows, 1U);
  for (int frame = 0; frame < 100; ++frame) ASSERT_TRUE(IsFiller(slow.Receive()));
  EXPECT_EQ(hub_.GetStats().disconnects, 1U);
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
