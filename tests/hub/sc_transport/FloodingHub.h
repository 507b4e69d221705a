#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "hub/sc_transport/ScTlsFiles.h"
#include "platform/Descriptor.h"

/// A hub on loopback, on a thread of its own, that does TLS 1.3 and answers the WebSocket upgrade as any hub would,
/// but sends each octet of what follows its handshake in a record of its own, and with each, unless told not to,
/// something that TLS lets a server send as often as it likes: a key update that asks for the dialler's own, or a
/// session ticket. So each read of the dialler meets another.
class FloodingHub {
 public:
  enum class Flood { none, requestedKeyUpdates, sessionTickets };
  /// What the flood comes with, octet by octet: the upgrade's answer, or a frame behind it; or nothing, behind the
  /// answer.
  enum class With { answer, frame, nothing };

  /// Messages of a flood that comes with nothing; the frame's length.
  static constexpr int kFloodLength = 2000;
  static constexpr int kFrameLength = 1000;

  FloodingHub(const ScTlsFiles& identity, Flood flood, With with);
  ~FloodingHub();
  FloodingHub(const FloodingHub&) = delete;
  FloodingHub& operator=(const FloodingHub&) = delete;

  std::string Uri() const { return "wss://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void Serve(const ScTlsFiles& identity);
  void Converse(int socket, const ScTlsFiles& identity);

  Flood flood_;
  With with_;
  Descriptor listener_;
  std::mutex connectionMutex_;
  int connection_ = -1;  // shut when the test is done with it
  uint16_t port_ = 0;
  std::thread thread_;
};
