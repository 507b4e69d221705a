#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Descriptor.h"
#include "platform/net/TlsKeyUpdates.h"

class AnsweredDrain;
class EventLoop;
class HandshakeBudget;
class HeadHold;
class HelloWait;
class ListeningSocket;
class PollList;
class ReadWatch;
struct TlsHeadsWaiting;
struct lws_context;
struct lws_context_creation_info;
struct lws_vhost;

/// A libwebsockets context on an event loop of its own, so that it comes and goes without touching any other.
///
/// The caller's `info` gives the protocols, the user pointer and the TLS settings; what it points to must outlive the
/// context. Destruction closes every connection, with the usual callbacks, and must not happen inside a callback.
class LwsContext {
 public:
  /// Given a new connection's source address, before TLS or HTTP begins: false drops it.
  using Admission = std::function<bool(const std::string& address)>;

  /// What becomes of a new connection once its request head has come.
  struct HeadVerdict {
    /// When not empty, written to the peer in place of handing the connection to the library; then it closes.
    std::string answer;
    /// Octets at the start of the head that the library is not to read, and what it reads in their place: at most
    /// `kMostReplacementOctets`.
    size_t replaced = 0;
    std::string replacement;
  };
  /// Given a new connection's head, from its first octet to the empty line that ends it (or its first
  /// `kMostHeadOctets` octets when no such line came among them), and the peer's address.
  using HeadScreen = std::function<HeadVerdict(std::string_view head, const std::string& peer)>;
  static constexpr size_t kMostHeadOctets = 4096;
  /// The library takes a replacement into its header space, which a screened server sizes for heads of
  /// `kMostHeadOctets` with room to spare: a head that is changed can grow by a few octets, as when a target's
  /// authority moves to a Host line of its own.
  static constexpr size_t kMostReplacementOctets = kMostHeadOctets + 16;

  /// A context that listens, on every interface when `host` is empty. Null when the port or the TLS set-up fails;
  /// `socketError` then tells the two apart: the errno of the port, or 0 when the TLS set-up failed. With `screen`,
  /// the library sees a connection's head once it has come whole, and a head that has not come in 10 s is closed.
  static std::unique_ptr<LwsContext> CreateServer(PollList& pollList, const lws_context_creation_info& info,
                                                  const std::string& host, uint16_t port, Admission admit = {},
                                                  int* socketError = nullptr, HeadScreen screen = {});

  /// A context for one outgoing connection. It uses no proxy and trusts only the authorities that `info` names.
  static std::unique_ptr<LwsContext> CreateClient(PollList& pollList, const lws_context_creation_info& info);

  ~LwsContext();

  /// Does what can be done now, and never waits.
  void Service();

  /// Whether `Service` must be called again before the main loop sleeps.
  bool HasPendingWork() const;

  /// Has the library read from a connection's socket as if poll had found it readable.
  void ReadAgain(int descriptor);

  lws_context* Handle() const { return context_; }

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// Where the deadlines of held and answered connections, and the times of key updates, are read from: the steady
  /// clock until this is called, which is to be before any connection comes.
  void UseClock(Clock clock) { clock_ = std::move(clock); }

  /// Told the peer of each connection to a port without TLS that opens with a TLS handshake, as the library refuses it.
  using TlsOnPlainPort = std::function<void(const std::string& peer)>;
  void ReportTlsOnPlainPort(TlsOnPlainPort report);

  /// What the listener's handshakes spend from: the main thread's, shared by every listener, until this is called.
  void UseHandshakeBudget(HandshakeBudget& budget) { handshakes_ = &budget; }

  /// Told the peer of each TLS connection that is closed for sending more key updates, or other messages after its
  /// handshake, than any peer needs.
  void ReportTooManyKeyUpdates(TlsKeyUpdates::Report report);

  /// The octets that answered peers sent after their answer, read and dropped.
  uint64_t DroppedOctets() const;

 private:
  LwsContext();
  bool Start(PollList& pollList, lws_context_creation_info info);

  void AcceptConnections();
  void Handshake(Descriptor socket, std::string peer, std::chrono::steady_clock::time_point deadline);
  void HandOnHellos();
  void RestFromHandshakes();
  void EndRest();
  void CloseLateTlsHeads();
  void LingerAfterTlsAnswers();
  void Adopt(Descriptor socket, const std::string& readFirst);
  bool HasBufferedInput() const;

  std::unique_ptr<EventLoop> loop_;
  lws_context* context_ = nullptr;  // The library clears this once it has freed the context.
  lws_vhost* vhost_ = nullptr;
  std::unique_ptr<ListeningSocket> socket_;
  std::unique_ptr<ReadWatch> acceptWatch_;
  // Wakes the loop once handshakes may take more of its time.
  std::unique_ptr<Descriptor> restTimer_;
  std::unique_ptr<ReadWatch> restWatch_;
  Admission admit_;
  HeadScreen screen_;
  Clock clock_ = std::chrono::steady_clock::now;
  HandshakeBudget* handshakes_;
  int handshakesLeft_ = 0;                     // that this pass may still begin
  std::unique_ptr<TlsHeadsWaiting> tlsHeads_;  // for a listener with TLS
  std::unique_ptr<HelloWait> hellos_;          // for a listener with TLS
  std::unique_ptr<AnsweredDrain> answered_;    // for a listener with a screen
  std::unique_ptr<HeadHold> heads_;            // for a listener with a screen and without TLS
  std::chrono::steady_clock::time_point nextWake_;
};
