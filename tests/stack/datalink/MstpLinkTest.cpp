/*
 * Checks the MS/TP link in its two modes: packet mode, where whole frames pass through the host's
 * callbacks, and byte mode, where they pass through the engine's rings. The byte-mode tests
 * register the serial entries first, then deliver requests and compare what comes back. Several
 * also read the engine's indices and counters to see what a full ring, a stale slot or a reset
 * costs. The last one runs the serial side on its own thread while the stack ticks on the test's.
 */
#include <chrono>
#include <thread>

#include "MstpFixture.h"
#include "stack/datalink/mstp/BACnetMSTPPacket.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// ReadProperty of the device's Object_Type, and its answer.
std::string Request(uint8_t invokeId) { return "01 04 00 03 " + ToHex({&invokeId, 1}) + " 0C 0C 02 05 EF 9E 19 4F"; }
// The answer repeats the invoke id, object and property, and puts the value between 3E and 3F.
// There 91 08 is the enumerated value 8, the device type, which is also the top ten bits of the
// object identifier 02 05 EF 9E.
std::string Answer(uint8_t invokeId) {
  return "01 00 30 " + ToHex({&invokeId, 1}) + " 0C 0C 02 05 EF 9E 19 4F 3E 91 08 3F";
}

class MstpLink : public MstpFixture {
 protected:
  // In packet mode.
  std::string Ask(std::string_view source, std::string_view destination, const std::string& npdu) {
    // Both addresses are hex text, so a test can also pass one that is empty or has too many
    // octets.
    host.Receive({.octets = Hex(npdu), .peer = Hex(source), .port = kPort, .localEndpoint = Hex(destination)});
    std::string answers;
    for (const FakeHost::Frame& frame : host.TakeSent()) {
      answers += (frame.broadcast ? "*" : ToHex(frame.peer)) + ": " + frame.Hex();
    }
    return answers;
  }

  std::vector<uint32_t> Settings() {
    return {Engine().mac, Engine().maxManager, Engine().maxInfoFrames, Engine().baudRate};
  }
  // A configured engine keeps its settings until an activation, so serving new values and running
  // the host is not enough.
  void Reconfigure() {
    EXPECT_TRUE(host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, kPort));
    host.Run();
  }
};

TEST(MstpPacket, KeepsTheLinksApduLimitThroughCloneAndReset) {
  LogCapture log;
  BACnetMSTPPacket packet;
  packet.SetMaxApduLength(1476);
  // Whatever was set above, the clone reports the class's constant, and so does the packet itself
  // after a failed and a good Decode.
  EXPECT_EQ(packet.Clone()->GetMaxApduLength(), BACnetMSTPPacket::kMaxApduLength);
  BACnetStackErrorContainer error;
  EXPECT_EQ(packet.Decode({}, error), 0u);
  EXPECT_TRUE(error.IsReject(RejectReason::other));
  EXPECT_EQ(packet.Decode(Hex("01 04 00 05 01 0C 0C 02 05 EF 9E 19 4F"), error), 13u);
  EXPECT_EQ(packet.GetMaxApduLength(), BACnetMSTPPacket::kMaxApduLength);
}

// A link that was never given its callbacks says so before it looks at what it was asked to send.
TEST(MstpPacket, ALinkWithoutCallbacksSendsNothing) {
  LogCapture log;
  BACnetDataLinkMSTP link;
  BACnetMSTPPacket packet;
  EXPECT_FALSE(link.SendOutgoingPacket(BACnetNetworkParameters(), nullptr, packet, false));
  EXPECT_EQ(log.TakeMessages(), std::vector<std::string>{"Error: Callbacks does not exist"});
}

TEST_F(MstpLink, InPacketModeFramesGoThroughTheHostsCallbacks) {
  // Two entries are one short of byte mode, so no engine is made.
  RegisterSerialEntries(2);
  EXPECT_FALSE(link.GetEngine());
  EXPECT_EQ(Ask("07", "01", Request(1)), "07: " + Answer(1));
  // The request stops right after the tag of its object identifier, which draws a Reject for
  // invoke id 2 with reason 4, invalid tag.
  EXPECT_EQ(Ask("07", "01", "01 04 00 03 02 0C 0C"), "07: 01 00 60 02 04");
  EXPECT_EQ(Ask("07", "FF", "01 04 00 03 02 0C 0C"), "") << "a broadcast draws no reject";
  // What-Is-Network-Number is answered by broadcast: 00 1E is network 30, and the 01 after it says
  // that the number is configured, both as the fixture set them.
  EXPECT_EQ(Ask("07", "FF", "01 80 12"), "*: 01 80 13 00 1E 01");
  for (const auto& [source, destination] : {std::pair{"FF", "01"}, {"07 08", "01"}, {"07", "01 02"}, {"07", ""}}) {
    EXPECT_EQ(Ask(source, destination, Request(1)), "") << source << " to " << destination;
  }
}

TEST_F(MstpLink, ByteModeFollowsTheSerialEntries) {
  // Error 2/32 is property/unknown-property: the port has this property in byte mode only, where
  // it reads 10, a Boolean false.
  EXPECT_EQ(host.Read(kPortObject, PropertyId::subordinateProxyEnable), "error 2/32");
  RegisterSerialEntries();
  EXPECT_EQ(Hear(7, Request(1)), "7: " + Answer(1));
  EXPECT_EQ(host.Read(kPortObject, PropertyId::subordinateProxyEnable), "10");

  // This request is still in the ring when the entries go, so it counts as dropped. The transmit
  // mark of 1 matches the one answer queued before.
  Serial().Deliver(7, kOwnMac, Hex(Request(2)));
  RegisterSerialEntries(0);
  EXPECT_TRUE(Engine().transmitResetRequested);
  EXPECT_EQ(Engine().transmitResetMark, 1u);
  EXPECT_EQ(Engine().receiveFramesDropped, 1u);
  EXPECT_EQ(Ask("07", "01", Request(3)), "07: " + Answer(3));
  EXPECT_EQ(host.Read(kPortObject, PropertyId::subordinateProxyEnable), "error 2/32");
}

TEST_F(MstpLink, TakesItsSettingsFromTheHostAtEachActivation) {
  // A MAC of two octets cannot be used, so the engine stays unconfigured. The failure is logged
  // once, not at every retry, and again after an activation.
  host.Serve(kPortObject, PropertyId::macAddress, Hex("01 02"));
  log.Take();
  RegisterSerialEntries();
  host.Advance(2);
  EXPECT_FALSE(Engine().IsConfigured());
  EXPECT_THAT(log.TakeMessages(), testing::ElementsAre(HasSubstr("The MS/TP engine cannot start")));
  host.Advance(2);
  EXPECT_THAT(log.TakeMessages(), testing::IsEmpty());
  Reconfigure();
  EXPECT_THAT(log.TakeMessages(), testing::Contains(HasSubstr("The MS/TP engine cannot start")));

  // An engine that is not yet configured picks up good values without an activation. Values above
  // the range are cut to its end: 200 managers become 127, and 300 frames become 255.
  host.Serve(kPortObject, PropertyId::macAddress, Hex("7F"));
  host.Serve(kPortObject, PropertyId::maxManager, 200u);
  host.Serve(kPortObject, PropertyId::maxInfoFrames, 300u);
  host.Serve(kPortObject, PropertyId::linkSpeed, 76800.0f);
  host.Run();
  EXPECT_THAT(Settings(), testing::ElementsAre(127, 127, 255, 76800));

  // Now that the engine is configured, these wait for the activation. Then 0 frames become 1, and
  // a speed of 0.5 becomes 38400.
  host.Serve(kPortObject, PropertyId::maxManager, 20u);
  host.Serve(kPortObject, PropertyId::maxInfoFrames, 0u);
  host.Serve(kPortObject, PropertyId::linkSpeed, 0.5f);
  host.Run();
  EXPECT_EQ(Engine().configurationGeneration, 1u);
  Reconfigure();
  EXPECT_THAT(Settings(), testing::ElementsAre(127, 20, 1, 38400));
}

TEST_F(MstpLink, ARouterForwardsOntoTheLineAllButWhatIsForItsOwnMac) {
  RegisterSerialEntries();
  StartRouting();
  // The destination is network 00 1E, which is 30, and MAC 7. On the line the destination is gone
  // and the source, network 10 with the sender's six-octet address, is added.
  EXPECT_EQ(host.AskNpdu("01 20 00 1E 01 07 FF 10 08"), "");
  EXPECT_EQ(Drain(), "7: 01 08 00 0A 06 C0 A8 01 14 BA C0 10 08");
  EXPECT_EQ(host.AskNpdu("01 24 00 1E 01 01 FF" + Request(1).substr(5)), "01 08 00 1E 01 01" + Answer(1).substr(5));
  EXPECT_EQ(Drain(), "");
}

TEST_F(MstpLink, AFullTransmitRingRefusesFrames) {
  RegisterSerialEntries();
  for (uint8_t invokeId = 1; invokeId <= 5; ++invokeId) Serial().Deliver(7, kOwnMac, Hex(Request(invokeId)));
  host.Run();
  // With the window open, the full ring is what remains to refuse the reply, and the drop counter
  // confirms it.
  Serial().SetReplyWindow(true);
  EXPECT_FALSE(link.QueueSubordinateReply(Hex("01 00"), 7, 9));
  EXPECT_EQ(Engine().transmitFramesDropped, 1u);
  EXPECT_THAT(Drain(), testing::EndsWith(Answer(3) + " | 7: " + Answer(4)));
  // The ring is empty again, so only the length decides here: 1497 octets are the most a frame may
  // have.
  EXPECT_FALSE(Engine().QueueFrame(std::vector<uint8_t>(1498), 7));
  EXPECT_TRUE(Engine().QueueFrame(std::vector<uint8_t>(1497), 7));
}

TEST_F(MstpLink, SkipsStaleAndOverlongSlots) {
  RegisterSerialEntries();
  // Fill returns the slot before it is published, so its header can still be spoiled. This one
  // belongs to another generation than the engine's, the next claims 1501 octets.
  --Serial().Fill(7, kOwnMac, Hex(Request(1))).generation;
  Serial().Publish();
  Serial().Fill(7, kOwnMac, Hex(Request(2))).length = 1501;
  Serial().Publish();
  EXPECT_EQ(Hear(7, Request(3)), "7: " + Answer(3));
  EXPECT_EQ(Engine().receiveFramesDropped, 2u);
}

TEST_F(MstpLink, AResetLeavesTheFrameInUseToTheStack) {
  RegisterSerialEntries();
  for (uint8_t invokeId = 1; invokeId <= 3; ++invokeId) Serial().Deliver(7, kOwnMac, Hex(Request(invokeId)));
  ASSERT_TRUE(Engine().PeekReceivedFrame());
  Engine().RequestReset();
  // The tail must not move while the stack still reads the peeked slot. After its release the
  // other two frames are dropped, 3 - 1 = 2, and none is answered.
  EXPECT_EQ(Engine().receiveTail, 0u);
  Engine().ReleaseReceivedFrame();
  EXPECT_EQ(Engine().receiveFramesDropped, 2u);
  EXPECT_EQ(Drain(), "");
}

TEST_F(MstpLink, LosesNothingToASerialSideOnAnotherThread) {
  constexpr unsigned kRequests = 2000;
  RegisterSerialEntries();
  // The indices wrap on the way.
  Engine().transmitHead = Engine().transmitTail = Engine().receiveHead = Engine().receiveTail = UINT32_MAX - 100;

  std::atomic<unsigned> answered = 0;
  std::jthread serialThread([&](std::stop_token stop) {
    FakeSerialSide serial(*link.GetEngine());
    for (unsigned asked = 0; !stop.stop_requested(); std::this_thread::yield()) {
      // No more requests are open than the transmit ring has slots, so that no answer can be
      // dropped for want of room.
      while (asked < kRequests && asked - answered < Engine().transmitRing.size()) {
        serial.Deliver(7, kOwnMac, Hex(Request(asked++)));
      }
      for (std::string frame = serial.Take(); !frame.empty(); frame = serial.Take(), ++answered) {
        EXPECT_EQ(frame, "7: " + Answer(answered));
      }
    }
  });
  // The deadline turns a lost frame into a failed test instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (answered < kRequests && std::chrono::steady_clock::now() < deadline) {
    if (!host.stack.Tick()) std::this_thread::yield();
  }
  EXPECT_EQ(answered, kRequests);
}

}  // namespace
}  // namespace QVRBACnetStack
