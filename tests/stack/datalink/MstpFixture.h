/*
 * Plays the serial line for the MS/TP engine, so that tests need no hardware. A test delivers a
 * frame into the receive ring, lets the host run, and takes the stack's frames from the transmit
 * ring as hex text. Both rings live in the engine and are shared through head and tail indices.
 * The serial entries must be registered before the rings are used, because the engine does not
 * exist earlier.
 */
#pragma once

#include <gmock/gmock.h>

#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// The host's side of the engine's two rings.
class FakeSerialSide {
 public:
  explicit FakeSerialSide(BACnetMSTPEngine& engine) : engine_(engine) {}

  // The slot to fill next; the stack sees it after Publish.
  BACnetMSTPEngine::ReceiveSlot& Fill(uint8_t source, uint8_t destination, Octets npdu) {
    // The index counts on freely and is reduced only here. Fill does not move it, so filling twice
    // without Publish overwrites the same slot.
    BACnetMSTPEngine::ReceiveSlot& slot = engine_.receiveRing[engine_.receiveHead % engine_.receiveRing.size()];
    slot = {engine_.resetGeneration, static_cast<uint16_t>(npdu.size()), source, destination, {}};
    std::ranges::copy(npdu, slot.npdu.begin());
    return slot;
  }
  void Publish() { ++engine_.receiveHead; }
  void Deliver(uint8_t source, uint8_t destination, Octets npdu) {
    Fill(source, destination, npdu);
    Publish();
  }

  // "7: 01 00 ..." for a frame to MAC 7, "9>7: ..." for one in the name of MAC 9; empty for none.
  std::string Take() {
    if (engine_.transmitTail == engine_.transmitHead) return "";
    const BACnetMSTPEngine::TransmitSlot& slot =
        engine_.transmitRing[engine_.transmitTail % engine_.transmitRing.size()];
    const bool isOwn = slot.kind == BACnetMSTPEngine::TransmitSlot::Kind::own;
    const std::string frame = (isOwn ? "" : std::to_string(slot.source) + ">") + std::to_string(slot.destination) +
                              ": " + ToHex(Octets(slot.npdu).first(slot.length));
    // Moving the tail gives the slot back to the stack, so the text has to be made before this.
    ++engine_.transmitTail;
    return frame;
  }

  void SetReplyWindow(bool open) {
    engine_.serialState = 1;
    engine_.replyWindowOpen = open;
  }

 private:
  BACnetMSTPEngine& engine_;
};

// A device with BACnet/IP port 1 on network 10, and MS/TP port 3 with MAC 1 on network 30.
class MstpFixture : public testing::Test {
 protected:
  static constexpr uint32_t kPort = 3;
  static constexpr BACnetObjectIdentifier kPortObject{ObjectType::networkPort, kPort};
  static constexpr uint8_t kOwnMac = 1;

  MstpFixture() {
    host.AddDevice();
    host.AddIpPort(FakeHost::kIpPort, 10);
    host.Serve(kPortObject, PropertyId::macAddress, std::vector{kOwnMac});
    EXPECT_TRUE(host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, kPort, NetworkType::mstp,
                                                                 ProtocolLevel::bacnetApplication, 30,
                                                                 NetworkNumberQuality::configured));
  }

  // Three are enough for byte mode.
  void RegisterSerialEntries(size_t count = 3) {
    // Clearing first lets a smaller count take entries away: a count of 0 puts the link back in
    // packet mode.
    host.callbacks.mstpSerialEntries = {};
    std::fill_n(
        host.callbacks.mstpSerialEntries.begin(), count, +[] {});
    host.Run();
  }
  // GetEngine is null until byte mode is first entered, so this must not be called earlier.
  // Afterwards the engine stays, even when the entries are gone.
  BACnetMSTPEngine& Engine() { return *link.GetEngine(); }
  FakeSerialSide Serial() { return FakeSerialSide(Engine()); }

  // Both answer all that the stack has queued for the line.
  std::string Drain() {
    std::string frames;
    // Each frame taken frees a slot, so the stack runs again before the ring is judged empty.
    for (host.Run(); Engine().transmitTail != Engine().transmitHead; host.Run()) {
      frames += (frames.empty() ? "" : " | ") + Serial().Take();
    }
    return frames;
  }
  std::string Hear(uint8_t source, const std::string& npdu, uint8_t destination = kOwnMac) {
    Serial().Deliver(source, destination, Hex(npdu));
    return Drain();
  }

  void StartRouting() {
    BACnetPhysicalRouter& router = host.stack.GetNetworkLayer().GetPhysicalRouter();
    router.AddPort(1, 10, DataLinkType::ipv4);
    router.AddPort(2, 30, DataLinkType::mstp);
    router.SetRoutingEnabled(true);
    // Discards what enabling routing may have sent on either network. Drain needs the engine, so
    // byte mode has to come before routing.
    Drain();
    host.TakeSent();
  }

  // The order of these members matters: log is there before host and outlives it, and link refers
  // into host.
  LogCapture log;
  FakeHost host;
  BACnetDataLinkMSTP& link = host.stack.GetDataLinkLayer().GetFirstMstpDataLink();
};

}  // namespace QVRBACnetStack
