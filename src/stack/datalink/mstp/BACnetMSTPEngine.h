#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

inline constexpr uint8_t kMstpMaxManagerMac = 127;

struct MstpConfiguration {
  uint32_t mac = 0;
  uint32_t maxManager = kMstpMaxManagerMac;
  uint32_t maxInfoFrames = 1;
  uint32_t baudRate = 38400;
};

// The block of memory that the stack shares with the host's serial thread, which passes the token and frames the
// octets. Its layout is the contract between the two; the operations are the stack's side of it.
//
// Each ring has one producer and one consumer, and free-running indices. A producer fills the slot and then publishes
// its head; a consumer publishes its tail when it is done with the slot.
struct BACnetMSTPEngine {
  using SerialEntries = std::array<void (*)(), 5>;
  static constexpr size_t kMaxNpduLength = 1497;

  struct TransmitSlot {
    enum class Kind : uint8_t { own, subordinateReply };

    uint16_t length;
    uint8_t destination;
    Kind kind;
    uint8_t source;  // of a subordinate's reply
    std::array<uint8_t, kMaxNpduLength> npdu;
  };

  struct ReceiveSlot {
    Octets GetNpdu() const { return Octets(npdu).first(length); }

    uint32_t generation;  // the reset generation when it was written
    uint16_t length;
    uint8_t source;
    uint8_t destination;
    std::array<uint8_t, 1500> npdu;
  };

  BACnetMSTPEngine();

  // Whether the entries are enough to run on.
  static bool CanRunOn(const SerialEntries& entries) { return entries[0] && entries[1] && entries[2]; }
  bool IsRunning() const { return running; }
  void SetHostFunctions(const SerialEntries& entries);
  void SetNetworkPortInstance(uint32_t instance) { networkPortInstance = instance; }
  void ApplyConfiguration(const MstpConfiguration& configuration);
  bool IsConfigured() const { return configurationGeneration != 0; }
  // Everything that is queued, in either direction, becomes stale.
  void RequestReset();

  bool HasTransmitRoom() const { return transmitHead - transmitTail < transmitRing.size(); }
  bool QueueFrame(Octets npdu, uint8_t destination);
  // The serial side waits for the reply of a subordinate that we stand in for.
  bool IsReplyWindowOpen() const;
  bool QueueReply(Octets npdu, uint8_t destination, uint8_t source);
  uint32_t TakeDroppedReplyCount() { return repliesDropped.exchange(0); }

  // Null for none. The slot is the caller's until it is released.
  const ReceiveSlot* PeekReceivedFrame();
  void ReleaseReceivedFrame();

  // Written by the stack
  SerialEntries serialEntries{};
  std::atomic<bool> running = false;
  std::atomic<uint32_t> resetGeneration = 0;
  std::atomic<bool> transmitResetRequested = false;
  std::atomic<uint32_t> transmitResetMark = 0;  // the frames before it belong to the time before the reset
  std::atomic<uint32_t> networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
  std::atomic<uint32_t> mac = MstpConfiguration().mac;
  std::atomic<uint32_t> maxManager = MstpConfiguration().maxManager;
  std::atomic<uint32_t> maxInfoFrames = MstpConfiguration().maxInfoFrames;
  std::atomic<uint32_t> baudRate = MstpConfiguration().baudRate;
  std::atomic<uint32_t> configurationGeneration = 0;

  // From the stack to the serial side
  std::array<TransmitSlot, 4> transmitRing{};
  std::atomic<uint32_t> transmitTail = 0;
  std::atomic<uint32_t> transmitHead = 0;

  // From the serial side to the stack
  std::array<ReceiveSlot, 8> receiveRing{};
  std::atomic<uint32_t> receiveTail = 0;
  std::atomic<uint32_t> receiveHead = 0;
  bool frameInUse = false;
  uint32_t indexInUse = 0;
  bool receiveDrainDeferred = false;

  // The serial side's, but for the two counts of dropped frames
  std::array<uint32_t, 7> reserved{};
  std::atomic<uint32_t> serialState = 0;
  std::array<uint32_t, 8> serialWords{255};
  std::atomic<uint32_t> receiveFramesDropped = 0;
  std::atomic<uint32_t> transmitFramesDropped = 0;
  std::atomic<bool> replyWindowOpen = false;
  std::atomic<uint32_t> repliesDropped = 0;
  alignas(8) std::array<uint8_t, 8480> serialSideState{};
  std::array<uint8_t, 88> spare{};

 private:
  void RequestTransmitReset();
  void InvalidateReceivedFrames();
  void DrainReceiveRing();
  void Publish(Octets npdu, uint8_t destination, TransmitSlot::Kind kind, uint8_t source);
};

}  // namespace QVRBACnetStack
