#pragma once

#include <openssl/ssl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace RelayBenchmark {

using Vmac = std::array<uint8_t, 6>;

/// One relayed Encapsulated-NPDU as a device receives it: who sent it, its message id and its NPDU.
struct Relayed {
  Vmac origin;
  uint16_t messageId;
  std::string_view npdu;
};

/// A BACnet/SC device of the relay benchmark: a TLS 1.3 WebSocket client that joins a hub and then exchanges
/// Encapsulated-NPDUs through it, without blocking. Each frame it sends carries its own sequence number as the message
/// id, so that the receiver sees any frame lost, doubled or out of order. Only the thread that runs it touches it,
/// but for the counters.
class RelayBenchDevice {
 public:
  RelayBenchDevice(unsigned index, const Vmac& partner);
  ~RelayBenchDevice();
  RelayBenchDevice(const RelayBenchDevice&) = delete;
  RelayBenchDevice& operator=(const RelayBenchDevice&) = delete;

  /// Connects, upgrades to the hub's subprotocol and waits for the Connect-Accept, blocking for at most a few seconds;
  /// afterwards the socket does not block. Gives an empty text or what went wrong.
  std::string Join(SSL_CTX* tls, uint16_t port);

  /// Queues one unicast Encapsulated-NPDU for `to`; `Flush` sends it.
  void Send(const Vmac& to, std::string_view npdu);
  /// Writes what is queued until the socket takes no more.
  void Flush();
  /// Reads all the socket holds and hands each Encapsulated-NPDU to `take`. A frame from someone other than the
  /// partner, or out of the partner's sequence, counts as disordered.
  void Receive(const std::function<void(const Relayed&)>& take);

  static Vmac VmacOf(unsigned index);
  const Vmac& vmac() const { return vmac_; }
  const Vmac& partner() const { return partner_; }
  int fd() const { return fd_; }
  size_t Queued() const { return out_.size() - written_; }
  bool Closed() const { return closed_; }

  std::atomic<uint64_t> sent{0};
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> disordered{0};

 private:
  struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };

  void QueueWebSocketFrame(std::string_view payload);
  bool ReadSome();
  /// Takes whole WebSocket messages off the front of what was read; false when the hub closed the connection.
  bool TakeMessages(const std::function<void(std::string_view)>& take);
  void TakeBvlc(std::string_view message, const std::function<void(const Relayed&)>& take);

  unsigned index_;
  Vmac vmac_;
  Vmac partner_;
  int fd_ = -1;
  std::unique_ptr<SSL, SslFree> ssl_;
  std::string in_;
  std::string out_;
  size_t written_ = 0;
  uint16_t nextSequence_ = 0;
  uint16_t expectedSequence_ = 0;
  bool closed_ = false;
};

}  // namespace RelayBenchmark
