#include "stack/datalink/mstp/BACnetMSTPEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace QVRBACnetStack {
namespace {

// The serial side finds every field at its offset; these are the contract on a 64-bit host.
static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == 4 &&
              sizeof(std::atomic<bool>) == 1);
#define AT(field, offset) (offsetof(BACnetMSTPEngine, field) == (offset))
static_assert(sizeof(void*) != 8 ||
              (AT(serialEntries, 0x0000) && AT(running, 0x0028) && AT(resetGeneration, 0x002C) &&
               AT(transmitResetRequested, 0x0030) && AT(transmitResetMark, 0x0034) && AT(networkPortInstance, 0x0038) &&
               AT(mac, 0x003C) && AT(maxManager, 0x0040) && AT(maxInfoFrames, 0x0044) && AT(baudRate, 0x0048) &&
               AT(configurationGeneration, 0x004C) && AT(transmitRing, 0x0050) && AT(transmitTail, 0x17C8) &&
               AT(transmitHead, 0x17CC) && AT(receiveRing, 0x17D0) && AT(receiveTail, 0x46F0) &&
               AT(receiveHead, 0x46F4) && AT(frameInUse, 0x46F8) && AT(indexInUse, 0x46FC) &&
               AT(receiveDrainDeferred, 0x4700) && AT(serialState, 0x4720) && AT(serialWords, 0x4724) &&
               AT(receiveFramesDropped, 0x4744) && AT(transmitFramesDropped, 0x4748) && AT(replyWindowOpen, 0x474C) &&
               AT(repliesDropped, 0x4750) && AT(serialSideState, 0x4758) && sizeof(BACnetMSTPEngine) == 26832));
#undef AT
static_assert(sizeof(BACnetMSTPEngine::TransmitSlot) == 1502 && sizeof(BACnetMSTPEngine::ReceiveSlot) == 1508);

constexpr uint32_t kAwaitingSubordinateReply = 1;

bool FitsTransmitSlot(Octets npdu) { return !npdu.empty() && npdu.size() <= BACnetMSTPEngine::kMaxNpduLength; }

}  // namespace

// The serial side expects these two initial values in its state.
BACnetMSTPEngine::BACnetMSTPEngine() {
  constexpr uint16_t kInitialWord = 0xFF00;
  serialSideState[6268] = UINT8_MAX;
  std::memcpy(&serialSideState[8464], &kInitialWord, sizeof kInitialWord);
}

void BACnetMSTPEngine::SetHostFunctions(const SerialEntries& entries) {
  // Every tick comes by here; the serial side may be reading.
  if (serialEntries != entries) serialEntries = entries;
  const bool run = CanRunOn(entries);
  if (running.exchange(run) == run) return;
  if (!run) RequestTransmitReset();
  InvalidateReceivedFrames();
}

void BACnetMSTPEngine::ApplyConfiguration(const MstpConfiguration& configuration) {
  mac = configuration.mac;
  maxManager = configuration.maxManager;
  maxInfoFrames = configuration.maxInfoFrames;
  baudRate = configuration.baudRate;
  ++configurationGeneration;
}

void BACnetMSTPEngine::RequestReset() {
  RequestTransmitReset();
  InvalidateReceivedFrames();
}

void BACnetMSTPEngine::RequestTransmitReset() {
  transmitResetMark = transmitHead.load();
  transmitResetRequested = true;
}

void BACnetMSTPEngine::InvalidateReceivedFrames() {
  ++resetGeneration;
  receiveDrainDeferred = frameInUse;
  if (!frameInUse) DrainReceiveRing();
}

void BACnetMSTPEngine::DrainReceiveRing() {
  const uint32_t head = receiveHead;
  receiveFramesDropped += head - receiveTail.exchange(head);
}

// Transmitting

bool BACnetMSTPEngine::QueueFrame(Octets npdu, uint8_t destination) {
  if (!FitsTransmitSlot(npdu)) return false;
  if (!HasTransmitRoom()) {
    ++transmitFramesDropped;
    return false;
  }
  Publish(npdu, destination, TransmitSlot::Kind::own, 0);
  return true;
}

bool BACnetMSTPEngine::IsReplyWindowOpen() const {
  return transmitHead == transmitTail && replyWindowOpen && serialState == kAwaitingSubordinateReply;
}

bool BACnetMSTPEngine::QueueReply(Octets npdu, uint8_t destination, uint8_t source) {
  if (!FitsTransmitSlot(npdu) || !IsReplyWindowOpen()) return false;
  Publish(npdu, destination, TransmitSlot::Kind::subordinateReply, source);
  return true;
}

void BACnetMSTPEngine::Publish(Octets npdu, uint8_t destination, TransmitSlot::Kind kind, uint8_t source) {
  TransmitSlot& slot = transmitRing[transmitHead % transmitRing.size()];
  slot.length = static_cast<uint16_t>(npdu.size());
  slot.destination = destination;
  slot.kind = kind;
  slot.source = source;
  std::copy(npdu.begin(), npdu.end(), slot.npdu.begin());
  ++transmitHead;
}

// Receiving

const BACnetMSTPEngine::ReceiveSlot* BACnetMSTPEngine::PeekReceivedFrame() {
  if (frameInUse) return nullptr;
  for (; receiveTail != receiveHead; ++receiveTail, ++receiveFramesDropped) {
    const ReceiveSlot& slot = receiveRing[receiveTail % receiveRing.size()];
    if (slot.generation != resetGeneration || slot.length > slot.npdu.size()) continue;
    frameInUse = true;
    indexInUse = receiveTail;
    return &slot;
  }
  return nullptr;
}

void BACnetMSTPEngine::ReleaseReceivedFrame() {
  if (!std::exchange(frameInUse, false)) return;
  uint32_t expected = indexInUse;
  receiveTail.compare_exchange_strong(expected, indexInUse + 1);
  if (std::exchange(receiveDrainDeferred, false)) DrainReceiveRing();
}

}  // namespace QVRBACnetStack
