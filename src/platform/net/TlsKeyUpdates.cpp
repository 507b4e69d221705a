#include "platform/net/TlsKeyUpdates.h"

#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace {

struct Watched {
  std::string peer;
  TlsKeyUpdates::Report report;
  TlsKeyUpdates::Clock clock;
  double allowance = TlsKeyUpdates::kAtOnce;  // key updates that it may still ask for now
  std::chrono::steady_clock::time_point since;
  bool ended = false;
  TlsKeyUpdates::MessageCallback next = nullptr;
  void* nextArgument = nullptr;
};

int WatchIndex() {
  static const int index = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* watched, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Watched*>(watched); });
  return index;
}

Watched* WatchOf(const SSL* tls) {
  return tls && WatchIndex() >= 0 ? static_cast<Watched*>(SSL_get_ex_data(tls, WatchIndex())) : nullptr;
}

// A token bucket: `kAtOnce` at most, and one more each `kEach`.
bool MayUpdate(Watched& watched) {
  const auto now = watched.clock();
  const std::chrono::duration<double> since = now - watched.since;
  watched.since = now;
  watched.allowance = std::min<double>(TlsKeyUpdates::kAtOnce,
                                       watched.allowance + since / std::chrono::duration<double>(TlsKeyUpdates::kEach));
  if (watched.allowance < 1) return false;
  watched.allowance -= 1;
  return true;
}

// OpenSSL reads no record of a session that it takes to have been shut by its peer: the read that met the update
// answers 0 at the next one, and any later read at once. The shut socket has the library read again soon and close.
void End(SSL* tls, Watched& watched) {
  watched.ended = true;
  SSL_set_shutdown(tls, SSL_get_shutdown(tls) | SSL_RECEIVED_SHUTDOWN);
  if (const int socket = SSL_get_fd(tls); socket >= 0) shutdown(socket, SHUT_RDWR);
  if (watched.report) watched.report(watched.peer);
}

// Called before OpenSSL handles the message: the update that goes past the bound is still made.
void OnMessage(int writing, int version, int contentType, const void* octets, size_t length, SSL* tls, void*) {
  Watched* watched = WatchOf(tls);
  if (!watched) return;
  if (!writing && contentType == SSL3_RT_HANDSHAKE && length > 0 &&
      *static_cast<const uint8_t*>(octets) == SSL3_MT_KEY_UPDATE && !watched->ended && !MayUpdate(*watched)) {
    End(tls, *watched);
  }
  if (watched->next) watched->next(writing, version, contentType, octets, length, tls, watched->nextArgument);
}

}  // namespace

void TlsKeyUpdates::Watch(SSL* tls, std::string peer, Report report, Clock clock) {
  if (!tls || WatchIndex() < 0 || WatchOf(tls)) return;
  auto watched = std::make_unique<Watched>();
  watched->peer = std::move(peer);
  watched->report = std::move(report);
  watched->clock = std::move(clock);
  watched->since = watched->clock();
  if (SSL_set_ex_data(tls, WatchIndex(), watched.get()) != 1) return;
  watched.release();
  SSL_set_msg_callback(tls, OnMessage);
}

void TlsKeyUpdates::Follow(SSL* tls, MessageCallback callback, void* argument) {
  if (!tls) return;
  Watched* watched = WatchOf(tls);
  if (!watched) {
    SSL_set_msg_callback(tls, callback);
    SSL_set_msg_callback_arg(tls, argument);
    return;
  }
  watched->next = callback;
  watched->nextArgument = argument;
}

bool TlsKeyUpdates::HasEnded(const SSL* tls) {
  const Watched* watched = WatchOf(tls);
  return watched && watched->ended;
}
