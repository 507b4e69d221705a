#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// The messages that wait for one WebSocket, kept in their wire form, one after the other, so that all of them leave
/// in a single TLS write. That is several times as fast as handing them to libwebsockets one by one.
class ScTransmitQueue {
 public:
  /// Appends one binary message. A client must mask what it sends, and a server must not (RFC 6455, 5.1).
  void Append(std::span<const uint8_t> message, bool masked);
  void Clear();

  size_t Frames() const { return frames_; }
  size_t PayloadOctets() const { return payloadOctets_; }

  /// What to write, with the room before it that libwebsockets asks for. Only while frames wait.
  std::span<uint8_t> WireOctets();

 private:
  void AppendHeader(size_t length, bool masked);

  std::vector<uint8_t> buffer_;
  size_t frames_ = 0;
  size_t payloadOctets_ = 0;
};
