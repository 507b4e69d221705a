// The check sits between the library and OpenSSL: the library parses what it reads itself, and has no hook for the
// mask bit. SSL_read is defined here, in the program, so that the library's calls come here first.

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "hub/sc_transport/ClientFrameCheck.h"

namespace {

using Read = int (*)(SSL*, void*, int);

// Enough for what a device that is being closed has under way; one that sends more is dropped.
constexpr int kMostDiscardedReads = 16;
constexpr int kEndOfSession = 0;

Read OpenSslRead() {
  static const Read read = [] {
    void* found = dlvsym(RTLD_NEXT, "SSL_read", "OPENSSL_3.0.0");
    if (!found) found = dlsym(RTLD_NEXT, "SSL_read");
    if (!found) std::abort();  // No TLS could be read at all.
    return reinterpret_cast<Read>(found);
  }();
  return read;
}

int CheckIndex() {
  static const int index = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* check, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<ClientFrameCheck*>(check); });
  return index;
}

// After a fault nothing more of the stream counts. What the session has read already goes too, so that the library
// sees the same answer as when no data waits; a device that sends on is treated as if it had ended the session.
int Discard(const ClientFrameCheck& check, SSL* tls, void* buffer, int capacity) {
  for (int round = 0; round < kMostDiscardedReads; ++round) {
    const int read = OpenSslRead()(tls, buffer, capacity);
    if (read <= 0) return read;
    if (check.CloseSent()) return kEndOfSession;
  }
  return kEndOfSession;
}

}  // namespace

void ClientFrameCheck::Attach(SSL* tls) {
  if (!tls || CheckIndex() < 0 || Of(tls)) return;
  auto check = std::make_unique<ClientFrameCheck>();
  if (SSL_set_ex_data(tls, CheckIndex(), check.get()) == 1) check.release();
}

ClientFrameCheck* ClientFrameCheck::Of(SSL* tls) {
  return tls && CheckIndex() >= 0 ? static_cast<ClientFrameCheck*>(SSL_get_ex_data(tls, CheckIndex())) : nullptr;
}

extern "C" int SSL_read(SSL* tls, void* buffer, int capacity) {
  const int read = OpenSslRead()(tls, buffer, capacity);
  ClientFrameCheck* check = read > 0 ? ClientFrameCheck::Of(tls) : nullptr;
  if (!check) return read;
  const size_t taken = check->Take({static_cast<const uint8_t*>(buffer), static_cast<size_t>(read)});
  if (taken != 0) return static_cast<int>(taken);
  return check->CloseSent() ? kEndOfSession : Discard(*check, tls, buffer, capacity);
}
