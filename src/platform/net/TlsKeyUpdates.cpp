#include "platform/net/TlsKeyUpdates.h"

#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/net/ListeningSocket.h"

namespace {

using Excess = TlsKeyUpdates::Excess;

// `kAtOnce` at most, and one more each `kEach`.
struct Allowance {
  double left = TlsKeyUpdates::kAtOnce;
  std::chrono::steady_clock::time_point since;

  bool Take(std::chrono::steady_clock::time_point now) {
    const std::chrono::duration<double> passed = now - since;
    since = now;
    left =
        std::min<double>(TlsKeyUpdates::kAtOnce, left + passed / std::chrono::duration<double>(TlsKeyUpdates::kEach));
    if (left < 1) return false;
    left -= 1;
    return true;
  }
};

// What a context gives each of its sessions.
struct Watcher {
  std::string peer;
  TlsKeyUpdates::Report report;
  TlsKeyUpdates::Clock clock;
};

struct Watched {
  explicit Watched(Watcher watcher) : watcher(std::move(watcher)) {
    updates.since = tickets.since = this->watcher.clock();
  }

  Watcher watcher;
  Allowance updates;
  Allowance tickets;
  unsigned recordsOfMessage = 0;  // handshake records since the last whole message
  std::optional<Excess> endedFor;
  TlsKeyUpdates::MessageCallback next = nullptr;
  void* nextArgument = nullptr;
};

int WatchIndex() {
  static const int index = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* watched, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Watched*>(watched); });
  return index;
}

int WatcherIndex() {
  static const int index = SSL_CTX_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* watcher, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Watcher*>(watcher); });
  return index;
}

Watched* WatchOf(const SSL* tls) {
  return tls && WatchIndex() >= 0 ? static_cast<Watched*>(SSL_get_ex_data(tls, WatchIndex())) : nullptr;
}

Watched* StartWatching(SSL* tls, Watcher watcher) {
  if (!tls || WatchIndex() < 0) return nullptr;
  auto watched = std::make_unique<Watched>(std::move(watcher));
  if (SSL_set_ex_data(tls, WatchIndex(), watched.get()) != 1) return nullptr;
  return watched.release();
}

// A session of a watching context is watched from the first message that it meets.
Watched* WatchFor(SSL* tls) {
  if (Watched* watched = WatchOf(tls)) return watched;
  const SSL_CTX* context = tls ? SSL_get_SSL_CTX(tls) : nullptr;
  const auto* watcher = context && WatcherIndex() >= 0
                            ? static_cast<const Watcher*>(SSL_CTX_get_ex_data(context, WatcherIndex()))
                            : nullptr;
  return watcher ? StartWatching(tls, *watcher) : nullptr;
}

// OpenSSL reads no record of a session that it takes to have been shut by its peer: the read that met the excess
// answers 0 at the next one, and any later read at once. The shut socket has the library read again soon and close.
void End(SSL* tls, Watched& watched, Excess excess) {
  watched.endedFor = excess;
  const int socket = SSL_get_fd(tls);
  const std::string peer =
      watched.watcher.peer.empty() && socket >= 0 ? PeerAddressOf(socket).host : watched.watcher.peer;
  SSL_set_shutdown(tls, SSL_get_shutdown(tls) | SSL_RECEIVED_SHUTDOWN);
  if (socket >= 0) shutdown(socket, SHUT_RDWR);
  if (watched.watcher.report) watched.watcher.report(peer, excess);
}

std::optional<Excess> Judge(Watched& watched, int contentType, const uint8_t* octets, size_t length) {
  if (length == 0) return std::nullopt;
  // Told of each record's header as it comes (a ciphered record's says application data), of each ciphered record's
  // own type once it is deciphered, and of each message once it is whole, before it is handled.
  if ((contentType == SSL3_RT_HEADER || contentType == SSL3_RT_INNER_CONTENT_TYPE) && octets[0] == SSL3_RT_HANDSHAKE &&
      ++watched.recordsOfMessage > TlsKeyUpdates::kMostRecordsOfOneMessage) {
    return Excess::fragments;
  }
  if (contentType != SSL3_RT_HANDSHAKE) return std::nullopt;
  watched.recordsOfMessage = 0;
  if (octets[0] == SSL3_MT_KEY_UPDATE && !watched.updates.Take(watched.watcher.clock())) return Excess::keyUpdates;
  if (octets[0] == SSL3_MT_NEWSESSION_TICKET && !watched.tickets.Take(watched.watcher.clock())) {
    return Excess::sessionTickets;
  }
  return std::nullopt;
}

// Called before OpenSSL handles the message: the one that goes past the bound is still handled.
void OnMessage(int writing, int version, int contentType, const void* octets, size_t length, SSL* tls, void*) {
  Watched* watched = WatchFor(tls);
  if (!watched) return;
  if (!writing && !watched->endedFor) {
    if (const auto excess = Judge(*watched, contentType, static_cast<const uint8_t*>(octets), length)) {
      End(tls, *watched, *excess);
    }
  }
  if (watched->next) watched->next(writing, version, contentType, octets, length, tls, watched->nextArgument);
}

}  // namespace

void TlsKeyUpdates::Watch(SSL* tls, std::string peer, Report report, Clock clock) {
  if (Watched* watched = WatchOf(tls)) {
    if (watched->watcher.peer.empty()) watched->watcher.peer = std::move(peer);
    // The session's owner keeps its time: its context watched the handshake, which takes nothing of either allowance.
    watched->watcher.clock = std::move(clock);
    watched->updates.since = watched->tickets.since = watched->watcher.clock();
    return;
  }
  if (!tls || !StartWatching(tls, {std::move(peer), std::move(report), std::move(clock)})) return;
  SSL_set_msg_callback(tls, OnMessage);
}

void TlsKeyUpdates::WatchSessionsOf(SSL_CTX* context, std::string peer, Report report, Clock clock) {
  if (!context || WatcherIndex() < 0) return;
  auto watcher = std::make_unique<Watcher>(Watcher{std::move(peer), std::move(report), std::move(clock)});
  delete static_cast<Watcher*>(SSL_CTX_get_ex_data(context, WatcherIndex()));
  if (SSL_CTX_set_ex_data(context, WatcherIndex(), watcher.get()) != 1) return;
  watcher.release();
  SSL_CTX_set_msg_callback(context, OnMessage);
}

void TlsKeyUpdates::Follow(SSL* tls, MessageCallback callback, void* argument) {
  if (!tls) return;
  Watched* watched = WatchFor(tls);
  if (!watched) {
    SSL_set_msg_callback(tls, callback);
    SSL_set_msg_callback_arg(tls, argument);
    return;
  }
  watched->next = callback;
  watched->nextArgument = argument;
}

bool TlsKeyUpdates::HasEnded(const SSL* tls) { return EndedBecause(tls) != nullptr; }

const char* TlsKeyUpdates::EndedBecause(const SSL* tls) {
  const Watched* watched = WatchOf(tls);
  if (!watched || !watched->endedFor) return nullptr;
  switch (*watched->endedFor) {
    case Excess::keyUpdates:
      return "it asked for more TLS key updates than a peer needs";
    case Excess::sessionTickets:
      return "it sent more TLS session tickets than a peer needs";
    case Excess::fragments:
      return "it sent a TLS handshake message in more records than a peer needs";
  }
  return nullptr;
}

std::string TlsKeyUpdates::Detail(Excess excess) {
  switch (excess) {
    case Excess::keyUpdates:
      return "it asked for more than " + std::to_string(kAtOnce) +
             " TLS key updates, and then more than one a minute, where a peer needs a few in a connection's life "
             "(RFC 8446, 4.6.3)";
    case Excess::sessionTickets:
      return "it sent more than " + std::to_string(kAtOnce) +
             " TLS session tickets, and then more than one a minute, where this hub resumes no session "
             "(RFC 8446, 4.6.1)";
    case Excess::fragments:
      return "it sent a TLS handshake message in more than " + std::to_string(kMostRecordsOfOneMessage) +
             " records, where the longest needs a few (RFC 8446, 5.1)";
  }
  return {};
}
