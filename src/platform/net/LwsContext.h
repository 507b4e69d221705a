#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Descriptor.h"
#include "platform/net/HeldHead.h"

class EventLoop;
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
  /// Where the deadlines of held and answered connections are read from: the steady clock until this is called.
  void UseClock(Clock clock) { clock_ = std::move(clock); }

  /// Told the peer of each connection to a port without TLS that opens with a TLS handshake, as the library refuses it.
  using TlsOnPlainPort = std::function<void(const std::string& peer)>;
  void ReportTlsOnPlainPort(TlsOnPlainPort report) { tlsOnPlainPort_ = std::move(report); }

  /// Told the peer of each TLS connection that is closed for asking for more key updates than any peer needs.
  using TooManyKeyUpdates = std::function<void(const std::string& peer)>;
  void ReportTooManyKeyUpdates(TooManyKeyUpdates report);

  /// The octets that answered peers sent after their answer, read and dropped.
  uint64_t DroppedOctets() const { return droppedOctets_; }

  /// What answered peers still send is read and dropped for a while, by all of them together at most this much each
  /// time the loop wakes, in turns of at most `kMostDroppedInOneRead`: thousands that send without end must not make
  /// one wake read for each of them.
  static constexpr size_t kMostDroppedInOneWake = 128 << 10;
  static constexpr size_t kMostDroppedInOneRead = 64 << 10;
  /// At most this many are answered and read at once; another closes the one answered first.
  static constexpr size_t kMostAnswered = 256;

 private:
  LwsContext();
  bool Start(PollList& pollList, lws_context_creation_info info);
  // A connection whose head is still coming, or whose answer has gone while the peer may still be sending.
  struct HeldConnection {
    Descriptor socket;
    std::string peer;
    std::chrono::steady_clock::time_point deadline;
    HeldHead head{kMostHeadOctets};
    std::unique_ptr<ReadWatch> watch;
    bool isComplete = false;
    size_t lowWater = 1;      // octets that must be waiting before the socket reads as readable
    size_t keptInSocket = 0;  // the last octet taken of the head, while it is the last in the socket
    bool failed = false;
    bool isAnswered = false;  // what the peer still sends is read and dropped until it closes or the time is up
    size_t droppedInPeriod = 0;
    std::chrono::steady_clock::time_point periodEnd;
    bool isPaused = false;  // it has been read as much as a period allows
    // While it waits for its turn at being read, the list that it waits in, and its place there; its watch is paused.
    std::list<HeldConnection*>* turnList = nullptr;
    std::list<HeldConnection*>::iterator turn;
    std::list<HeldConnection>::iterator place;  // in `held_` while its head is coming, then in `settled_`
  };

  // A TLS connection whose client's first record has not come with it: the library would answer it in whichever pass
  // it came, with any others that came then, outside the share of handshakes.
  struct ComingHello {
    Descriptor socket;
    std::string peer;
    std::chrono::steady_clock::time_point deadline;
    std::unique_ptr<ReadWatch> watch;
    size_t lowWater = 1;
  };

  void AcceptConnections();
  void Handshake(Descriptor socket, std::string peer, std::chrono::steady_clock::time_point deadline);
  void WaitForHello(Descriptor socket, std::string peer, size_t needed);
  void HandOnHellos();
  void Hold(Descriptor socket, std::string peer);
  std::unique_ptr<ReadWatch> Watch(HeldConnection& held);
  void RestFromHandshakes();
  void EndRest();
  void HoldTls(Descriptor socket, std::string peer, std::chrono::steady_clock::time_point deadline);
  void CloseLateTlsHeads();
  void LingerAfterTlsAnswers();
  void LookAtHead(HeldConnection& held);
  void Settle(HeldConnection& held);
  void TakeWaitingHeadTurns();
  static void ReadHead(HeldConnection& held);
  static bool SetLowWater(HeldConnection& held, size_t octets);
  // An answered connection whose peer has sent more: read now while the wake has budget left, else in a later turn.
  void TakeTurn(HeldConnection& held);
  void TakeWaitingTurns();
  void WaitForTurn(HeldConnection& held, std::list<HeldConnection*>& turns);
  void LeaveTurns(HeldConnection& held);
  void EndWake();
  void DropInput(HeldConnection& held);
  void PaceDropping(HeldConnection& held, std::chrono::steady_clock::time_point now);
  void Adopt(HeldConnection& held, const std::string& readFirst);
  // To the library, answered, or closed.
  void ReleaseHeld();
  bool HasExpiredHead(std::chrono::steady_clock::time_point now) const;
  // False when the connection has been answered, and is to stay until the peer has seen the answer.
  bool Release(HeldConnection& held);
  void Answer(HeldConnection& held, const std::string& answer);
  void MakeRoomToAnswer();
  std::list<HeldConnection>::iterator CloseAnswered(std::list<HeldConnection>::iterator held);
  void CloseAnswered();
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
  std::unique_ptr<TlsHeadsWaiting> tlsHeads_;  // for a listener with TLS
  TlsOnPlainPort tlsOnPlainPort_;
  // TLS connections whose first record is coming, in the order of their deadlines, and those whose record has come,
  // in the order in which it did; and how many handshakes the pass may still begin.
  std::list<ComingHello> hellosComing_;
  std::list<ComingHello> hellosCome_;
  int handshakesLeft_ = 0;
  std::list<HeldConnection> held_;      // whose heads are coming, in the order of their deadlines
  std::list<HeldConnection> settled_;   // whose heads have come, or who failed, in the order in which they did
  std::list<HeldConnection> answered_;  // in the order of their deadlines
  // Answered connections with octets waiting that a wake had no budget left for, in the order of their turns; and
  // those read in this wake that may have more, whose next turn comes after theirs.
  std::list<HeldConnection*> turns_;
  std::list<HeldConnection*> laterTurns_;
  size_t wakeBudget_ = kMostDroppedInOneWake;
  // Held heads whose sockets became readable after the pass had looked at as many as it may, in the order of their
  // turns; and how many more this pass may look at.
  std::list<HeldConnection*> headTurns_;
  int headLooksLeft_ = 0;
  std::chrono::steady_clock::time_point nextWake_;
  Clock clock_ = std::chrono::steady_clock::now;
  uint64_t droppedOctets_ = 0;
};
