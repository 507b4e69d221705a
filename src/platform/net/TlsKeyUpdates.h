#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

/// Watches the messages that a TLS 1.3 peer may send after the handshake, as often as it likes: key updates (RFC 8446,
/// 4.6.3), and to a client such as the hub connector, session tickets (4.6.1). A key update costs the hub new keys,
/// and one that asks the hub to update its own keys a write as well; a ticket costs a copy of the session and a key
/// derivation; all inside the read that meets them: a peer that sent thousands in a row would hold the loop for as
/// long as it takes to read them. No peer needs more than a few over a connection's life (a key lasts for millions of
/// records, and the hub resumes no session), so one that sends more than `kAtOnce` of either, and more than one each
/// `kEach` after those, is ended at its next record, and reported once.
///
/// A handshake message may come in many records, and the read that assembles it takes them all: one that takes more
/// than `kMostRecordsOfOneMessage`, where the longest message fits in a few, is ended the same way.
class TlsKeyUpdates {
 public:
  /// What a session was ended for.
  enum class Excess : uint8_t { keyUpdates, sessionTickets, fragments };

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// Told the peer of a session that has been ended, and what for.
  using Report = std::function<void(const std::string& peer, Excess excess)>;
  /// What OpenSSL tells a session's message callback (`SSL_set_msg_callback`).
  using MessageCallback = void (*)(int writing, int version, int contentType, const void* octets, size_t length,
                                   SSL* tls, void* argument);

  static constexpr unsigned kAtOnce = 8;
  static constexpr std::chrono::minutes kEach{1};
  /// Far more than the longest message needs (a ticket of 128 KiB in records of 16 KiB, a chain in records of 512
  /// octets, RFC 6066, 4), and yet a small part of a pass.
  static constexpr unsigned kMostRecordsOfOneMessage = 64;

  /// From now on, for as long as the session lives. A session that is watched already keeps its report, but is timed
  /// by `clock` from now on, and one watched by its context for a peer not yet known now reports this one.
  static void Watch(SSL* tls, std::string peer, Report report, Clock clock = std::chrono::steady_clock::now);

  /// Every session that `context` makes from now on is watched from its first message, as `Watch` would: the library
  /// makes the session and reads its peer's first flight in one call, before any caller could watch it. The peer
  /// reported is `peer`, as for the context of one outgoing connection; or when that is empty, the one that `Watch`
  /// later gives the session, and before that the address of its socket.
  static void WatchSessionsOf(SSL_CTX* context, std::string peer, Report report,
                              Clock clock = std::chrono::steady_clock::now);

  /// `callback` is told of every message of the session, after the watch has seen it: in place of
  /// `SSL_set_msg_callback`, which would end the watch. Null for none.
  static void Follow(SSL* tls, MessageCallback callback, void* argument);

  /// Whether the session has been ended by the watch.
  static bool HasEnded(const SSL* tls);
  /// Why the session was ended, as the end of a sentence: "it asked for more TLS key updates than a peer needs". Null
  /// while it has not been.
  static const char* EndedBecause(const SSL* tls);
  /// What a line says of a session ended for `excess`: "it asked for more than 8 TLS key updates, and then ...".
  static std::string Detail(Excess excess);
};
