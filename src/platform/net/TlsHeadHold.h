#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/net/LwsContext.h"
#include "platform/net/SslReadHook.h"
#include "platform/net/TlsKeyUpdates.h"

class TlsHeadHold;

/// The sessions of one listener whose heads are still coming, in the order of their deadlines.
struct TlsHeadsWaiting {
  /// Those that the library has not read from yet, as their handshakes may not have finished; then those that it
  /// has, which wait for their heads.
  std::list<TlsHeadHold*> handshaking;
  std::list<TlsHeadHold*> sessions;
  /// Whether the library reads them through the program's `SSL_read` at all: until it is seen to, none is closed for
  /// its time, lest a library that reads past the hold lose every connection after 10 s.
  bool readsPassTheHold = false;
  /// The sockets of sessions that got the screen's answer, beside the library's own descriptor: the listener reads
  /// and drops what their peers still send, as it does without TLS, before it lets them close.
  std::vector<Descriptor> answered;

  /// A head may come a record at a time, and each record costs some reads and a decryption; one that follows a key
  /// update costs new keys too. So the heads of a listener are read at most this many records a pass in all, and
  /// each at most `kMostRecordsOfOneHead`, as heads without TLS are looked at a few a pass: the rest wait in their
  /// sockets, which stay readable, for the next pass.
  static constexpr int kMostRecordsInOnePass = 64;
  static constexpr int kMostRecordsOfOneHead = 16;
  int recordsLeft = kMostRecordsInOnePass;
  /// Whether the pass that ended left some head records to read: the loop then does not wait for the sockets, as it
  /// does not for heads without TLS that wait their turn. Their sockets stay ready, and a wait would have the whole
  /// listener rest after a streak of such waits, the devices' frames with it.
  bool recordsLeftBehind = false;
  bool leavesRecordsBehind = false;
  void NewPass() {
    recordsLeftBehind = std::exchange(leavesRecordsBehind, false);
    recordsLeft = kMostRecordsInOnePass;
  }

  /// Told the peer of each session that is ended for its key updates or its fragments, from its handshake on.
  TlsKeyUpdates::Report tooManyKeyUpdates;
  /// Where the times of their key updates are read from: the listener's clock.
  TlsKeyUpdates::Clock clock = std::chrono::steady_clock::now;
};

/// Holds a TLS session's request head back from the library, as a listener without TLS holds its sockets, until it
/// has come whole: the library then reads it as the listener's screen gave it, or the peer gets the screen's answer
/// and the session ends. The session reads through its hold, and owns it.
class TlsHeadHold final : public SslReadHook::Reader {
 public:
  using Clock = std::chrono::steady_clock;

  /// `screen` and `waiting` must outlive the session. Its handshake is to have finished, and its head come, by
  /// `deadline`.
  static void Attach(SSL* tls, const LwsContext::HeadScreen& screen, std::string peer, Clock::time_point deadline,
                     TlsHeadsWaiting& waiting);
  /// Null when the session has none, or no longer needs it.
  static TlsHeadHold* Of(const SSL* tls) { return dynamic_cast<TlsHeadHold*>(SslReadHook::ReaderOf(tls)); }

  ~TlsHeadHold() override;

  /// In place of the library's `SSL_read`: nothing until the head has come and been screened, then what it is to read.
  int Read(SSL* tls, void* buffer, int capacity) override;
  /// Octets that the library has still to read from the hold.
  int Waiting() const override { return state_ == State::serving ? static_cast<int>(octets_.size()) : 0; }

  Clock::time_point Deadline() const { return deadline_; }
  bool HandshakeFinished() const { return SSL_is_init_finished(tls_) == 1; }
  /// Its handshake has finished: from now on the session is closed for its time only while the library is seen to
  /// read through holds.
  void WaitForHead();
  /// The handshake or the head has not come in time: the session's socket is shut, which the library sees and closes.
  void Expire();

 private:
  enum class State { gathering, serving, answered };

  TlsHeadHold(SSL* tls, const LwsContext::HeadScreen& screen, std::string peer, Clock::time_point deadline,
              TlsHeadsWaiting& waiting);
  // What the library's read answers while the head is still coming.
  int Gather(SSL* tls);
  void Settle(SSL* tls);
  int Serve(SSL* tls, void* buffer, int capacity);
  void StopWaiting();

  SSL* tls_;
  const LwsContext::HeadScreen& screen_;
  std::string peer_;
  Clock::time_point deadline_;
  TlsHeadsWaiting* waiting_;  // null once the head has come
  TlsHeadsWaiting& listener_;
  std::list<TlsHeadHold*>* list_;  // the list of `waiting_` that holds it
  std::list<TlsHeadHold*>::iterator place_;
  State state_ = State::gathering;
  std::string octets_;  // the head as it comes, then what the library is still to read
};
