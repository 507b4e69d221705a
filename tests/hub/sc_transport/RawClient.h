#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/OpenSslHandles.h"
#include "hub/sc_transport/ScTlsFiles.h"
#include "hub/support/FreePort.h"
#include "platform/Descriptor.h"

/// A WebSocket client on bare TLS, which can misbehave as no library would let it.
class RawClient {
 public:
  /// Runs the server until a condition holds; false when it never did.
  using RunUntil = std::function<bool(const std::function<bool()>&)>;

  static constexpr uint8_t kContinuation = 0x00;
  static constexpr uint8_t kText = 0x01;
  static constexpr uint8_t kBinary = 0x02;
  static constexpr uint8_t kPing = 0x09;
  static constexpr uint8_t kClose = 0x08;
  static constexpr uint8_t kFinal = 0x80;

  /// Opens the TCP connection only. Without a certificate in `identity` it presents none.
  RawClient(uint16_t port, const ScTlsFiles& identity, RunUntil runUntil, int highestVersion = TLS1_3_VERSION);

  void SendClientHello();

  /// Completes TLS, asks for the WebSocket, and gives the head of the HTTP answer; empty when none came. What is
  /// `pipelined` goes out right behind the request, without waiting for the answer.
  std::string Upgrade(const std::string& subprotocols, const std::string& pipelined = "");

  static std::string Frame(std::string_view payload, uint8_t firstOctet = kFinal | kBinary);
  void Write(const std::string& octets);
  void Send(std::string_view message) { Write(Frame(message)); }
  /// Each piece in a TLS record of its own, and all of them in one TCP segment.
  void WriteTogether(const std::vector<std::string>& records);
  void SendTogether(const std::vector<std::string>& messages);
  /// The next write goes behind a TLS key update that asks the hub to update its own keys too.
  void AskForKeyUpdate() { SSL_key_update(tls_.get(), SSL_KEY_UPDATE_REQUESTED); }

  /// The next message; "close <code> <reason>" for a close frame, which it answers; "dropped" at the stream's end.
  std::string Receive();

  /// What is left up to the end of the stream.
  std::string ReceiveRest();

  int Socket() const { return socket_.Get(); }

 private:
  bool WouldBlock(int result);
  bool ReadUntil(const std::function<bool()>& enough);

  RunUntil runUntil_;
  Descriptor socket_;
  OpenSsl::Handle<SSL, SSL_free> tls_;
  std::string input_;
  bool ended_ = false;
};
