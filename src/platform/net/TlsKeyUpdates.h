#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <string>

/// Watches the key updates (RFC 8446, 4.6.3) that a listener's TLS peer asks for. Each costs the hub new keys, and
/// one that asks the hub to update its own keys a write as well, all inside the read that meets it: a peer that sent
/// thousands in a row would hold the loop for as long as it takes to read them. No peer needs more than a few over a
/// connection's life (a key lasts for millions of records), so one that asks for more than `kAtOnce`, and for more
/// than one each `kEach` after those, is ended at its next record, and reported once.
class TlsKeyUpdates {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// Told the peer of a session that has been ended for its key updates.
  using Report = std::function<void(const std::string& peer)>;
  /// What OpenSSL tells a session's message callback (`SSL_set_msg_callback`).
  using MessageCallback = void (*)(int writing, int version, int contentType, const void* octets, size_t length,
                                   SSL* tls, void* argument);

  static constexpr unsigned kAtOnce = 8;
  static constexpr std::chrono::minutes kEach{1};

  /// From now on, for as long as the session lives. Nothing changes for a session that is watched already.
  static void Watch(SSL* tls, std::string peer, Report report, Clock clock = std::chrono::steady_clock::now);

  /// `callback` is told of every message of the session, after the watch has seen it: in place of
  /// `SSL_set_msg_callback`, which would end the watch. Null for none.
  static void Follow(SSL* tls, MessageCallback callback, void* argument);

  /// Whether the session has been ended for its key updates.
  static bool HasEnded(const SSL* tls);
};
