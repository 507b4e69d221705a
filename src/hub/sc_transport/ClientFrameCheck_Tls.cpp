// The check sits between the library and OpenSSL: the library parses what it reads itself, and has no hook for the
// mask bit. It filters what the program's SSL_read gives the library from the contexts that it marks
// (platform/net/SslReadHook.h).

#include <memory>

#include "hub/sc_transport/ClientFrameCheck.h"
#include "platform/net/SslReadHook.h"

namespace {

// Enough for what a device that is being closed has under way; one that sends more is dropped.
constexpr int kMostDiscardedReads = 16;
constexpr int kEndOfSession = 0;

SslReadHook::Filter sessionFilter = &ClientFrameCheck::FilterRead;

int CheckIndex() {
  static const int index = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* check, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<ClientFrameCheck*>(check); });
  return index;
}

// Marks the listener's TLS contexts, and the hub connector's, with whose frames their sessions read. Any other TLS of
// the program (HTTPS) reads past the check.
int CheckedContextIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// A session gets its check at its first read, so that the check sees the stream from its first octet whatever the
// handshake was (a resumed session skips the certificate callbacks).
ClientFrameCheck* CheckFor(SSL* tls) {
  if (ClientFrameCheck* check = ClientFrameCheck::Of(tls)) return check;
  const auto* sender = CheckedContextIndex() < 0 ? nullptr
                                                 : static_cast<const ClientFrameCheck::Sender*>(SSL_CTX_get_ex_data(
                                                       SSL_get_SSL_CTX(tls), CheckedContextIndex()));
  if (!sender) return nullptr;
  auto check = std::make_unique<ClientFrameCheck>(*sender);
  return SSL_set_ex_data(tls, CheckIndex(), check.get()) == 1 ? check.release() : nullptr;
}

// After a fault nothing more of the stream counts. What the session has read already goes too, so that the library
// sees the same answer as when no data waits; a device that sends on is treated as if it had ended the session.
int Discard(const ClientFrameCheck& check, SSL* tls, void* buffer, int capacity) {
  for (int round = 0; round < kMostDiscardedReads; ++round) {
    const int read = SslReadHook::OpenSslRead()(tls, buffer, capacity);
    if (read <= 0) return read;
    if (check.CloseSent()) return kEndOfSession;
  }
  return kEndOfSession;
}

}  // namespace

void ClientFrameCheck::CheckSessionsOf(SSL_CTX* context, Sender sender) {
  static const Sender senders[] = {Sender::device, Sender::hub};
  const Sender* checked = sender == Sender::device ? &senders[0] : &senders[1];
  if (context && CheckedContextIndex() >= 0) {
    SSL_CTX_set_ex_data(context, CheckedContextIndex(), const_cast<Sender*>(checked));
  }
  SslReadHook::FilterReadsOf(context, sessionFilter);
}

void ClientFrameCheck::SetSessionFilter(SslReadHook::Filter filter) { sessionFilter = filter; }

void ClientFrameCheck::RestoreCloseCode(SSL* tls, void* body, size_t length) {
  ClientFrameCheck* check = Of(tls);
  const uint16_t code = check ? check->TakeHiddenCloseCode() : 0;
  if (code == 0 || length < 2) return;
  auto* octets = static_cast<uint8_t*>(body);
  octets[0] = static_cast<uint8_t>(code >> 8);
  octets[1] = static_cast<uint8_t>(code & 0xff);
}

ClientFrameCheck* ClientFrameCheck::Of(SSL* tls) {
  return tls && CheckIndex() >= 0 ? static_cast<ClientFrameCheck*>(SSL_get_ex_data(tls, CheckIndex())) : nullptr;
}

int ClientFrameCheck::FilterRead(SSL* tls, void* buffer, int read, int capacity) {
  ClientFrameCheck* check = read > 0 ? CheckFor(tls) : nullptr;
  if (!check) return read;
  const size_t taken = check->Take({static_cast<uint8_t*>(buffer), static_cast<size_t>(read)});
  if (taken != 0) return static_cast<int>(taken);
  return check->CloseSent() ? kEndOfSession : Discard(*check, tls, buffer, capacity);
}
