/*
 * Builds finished WebSocket frames back to back in one buffer, behind the spare octets that
 * libwebsockets wants before what it writes. Append adds a header and then the plain or masked
 * payload, WireOctets exposes the run of frames for a single write, and Clear empties the queue
 * for the next run.
 */
#include "hub/sc_transport/ScTransmitQueue.h"

#include <libwebsockets.h>
#include <openssl/rand.h>

#include <array>

// A WebSocket frame (RFC 6455, 5.2):
//   FIN and opcode (1) | mask bit and 7-bit length (1) | longer length (0, 2 or 8) | masking key (0 or 4) | payload

namespace {

constexpr uint8_t kFinalBinaryFrame = 0x82;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kLengthIn2Octets = 126;
constexpr uint8_t kLengthIn8Octets = 127;

// An idle connection keeps a buffer up to this size for its next frames.
constexpr size_t kKeptCapacity = 32 * 1024;

}  // namespace

void ScTransmitQueue::Append(std::span<const uint8_t> message, bool masked) {
  // Clear leaves no octets at all, so the first frame restores the room that WireOctets later cuts
  // off.
  if (frames_ == 0) buffer_.resize(LWS_PRE);
  ++frames_;
  payloadOctets_ += message.size();

  AppendHeader(message.size(), masked);
  if (!masked) {
    buffer_.insert(buffer_.end(), message.begin(), message.end());
    return;
  }
  std::array<uint8_t, 4> key{};
  RAND_bytes(key.data(), key.size());
  buffer_.insert(buffer_.end(), key.begin(), key.end());
  for (size_t index = 0; index < message.size(); ++index) buffer_.push_back(message[index] ^ key[index % key.size()]);
}

void ScTransmitQueue::AppendHeader(size_t length, bool masked) {
  const uint8_t maskBit = masked ? kMaskBit : 0;
  buffer_.push_back(kFinalBinaryFrame);
  if (length < kLengthIn2Octets) {
    buffer_.push_back(static_cast<uint8_t>(maskBit | length));
    return;
  }
  const bool fitsTwoOctets = length <= UINT16_MAX;
  buffer_.push_back(maskBit | (fitsTwoOctets ? kLengthIn2Octets : kLengthIn8Octets));
  // High octet first: an unmasked 300 (0x012C) becomes 126, 0x01, 0x2C. Widening to 64 bits keeps
  // the shift by 56 defined where size_t is narrower.
  for (int shift = fitsTwoOctets ? 8 : 56; shift >= 0; shift -= 8) {
    buffer_.push_back(static_cast<uint8_t>(uint64_t{length} >> shift));
  }
}

void ScTransmitQueue::Clear() {
  frames_ = 0;
  payloadOctets_ = 0;
  buffer_.clear();
  // clear() keeps the capacity, so one large burst would otherwise hold its memory for as long as
  // the connection lives.
  if (buffer_.capacity() > kKeptCapacity) buffer_.shrink_to_fit();
}

std::span<uint8_t> ScTransmitQueue::WireOctets() { return std::span(buffer_).subspan(LWS_PRE); }
