// SSL_read and SSL_pending are defined here, in the program, so that libwebsockets' calls come here first: the
// dynamic linker binds the library's calls to the program's definitions, and these call OpenSSL's. The build keeps
// this file in every program that links the platform library.

#include "platform/net/SslReadHook.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "platform/net/TlsHeadHold.h"

namespace {

using Pending = int (*)(const SSL*);

std::atomic<SslReadHook::Filter> filter{nullptr};

void* OpenSslFunction(const char* name) {
  void* found = dlvsym(RTLD_NEXT, name, "OPENSSL_3.0.0");
  if (!found) found = dlsym(RTLD_NEXT, name);
  if (!found) std::abort();  // No TLS could be read at all.
  return found;
}

Pending OpenSslPending() {
  static const auto pending = reinterpret_cast<Pending>(OpenSslFunction("SSL_pending"));
  return pending;
}

}  // namespace

SslReadHook::Read SslReadHook::OpenSslRead() {
  static const auto read = reinterpret_cast<Read>(OpenSslFunction("SSL_read"));
  return read;
}

void SslReadHook::SetFilter(Filter newFilter) { filter.store(newFilter, std::memory_order_relaxed); }

extern "C" int SSL_read(SSL* tls, void* buffer, int capacity) {
  TlsHeadHold* hold = TlsHeadHold::Of(tls);
  const int read = hold ? hold->Read(tls, buffer, capacity) : SslReadHook::OpenSslRead()(tls, buffer, capacity);
  const SslReadHook::Filter current = filter.load(std::memory_order_relaxed);
  return current ? current(tls, buffer, read, capacity) : read;
}

// The library reads again at once only while this says that more is waiting: what a hold keeps counts.
extern "C" int SSL_pending(const SSL* tls) {
  const TlsHeadHold* hold = TlsHeadHold::Of(tls);
  return OpenSslPending()(tls) + (hold ? hold->Waiting() : 0);
}
