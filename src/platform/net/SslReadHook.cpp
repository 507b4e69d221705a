// SSL_read and SSL_pending are defined here, in the program, so that libwebsockets' calls come here first: the
// dynamic linker binds the library's calls to the program's definitions, and these call OpenSSL's. The build keeps
// this file in every program that links the platform library. Both must stay in the program's dynamic symbol table,
// whatever visibility the build gives other symbols: a hidden one binds the library to OpenSSL's, and the listeners
// would see nothing that a session reads. `IsInPlace` tells.

#include "platform/net/SslReadHook.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

using Pending = int (*)(const SSL*);

// Every read of every session would ask for its reader: while none has one, which is nearly always, it need not look.
std::atomic<int> readers{0};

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

int ReaderIndex() {
  static const int index = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* reader, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<SslReadHook::Reader*>(reader); });
  return index;
}

// A function pointer does not convert to the pointer that ex_data keeps: the context keeps where the filter is.
int FilterIndex() {
  static const int index = SSL_CTX_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* filter, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<SslReadHook::Filter*>(filter); });
  return index;
}

struct Pace {
  uint64_t pass = 0;
  int records = 0;
};

std::atomic<uint64_t> passes{1};

int PaceLimitIndex() {
  static const int index = SSL_CTX_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* limit, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<int*>(limit); });
  return index;
}

int PaceIndex() {
  static const int index = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* pace, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Pace*>(pace); });
  return index;
}

// Whether the session has read its records for this pass. A record that it has in hand is read whatever the pass has
// left: no poll would show it.
bool HasReadItsShare(SSL* tls) {
  const SSL_CTX* context = SSL_get_SSL_CTX(tls);
  const auto* limit = context && PaceLimitIndex() >= 0
                          ? static_cast<const int*>(SSL_CTX_get_ex_data(context, PaceLimitIndex()))
                          : nullptr;
  if (!limit || *limit <= 0 || SSL_has_pending(tls) || PaceIndex() < 0) return false;
  auto* pace = static_cast<Pace*>(SSL_get_ex_data(tls, PaceIndex()));
  if (!pace) {
    pace = new Pace;
    if (SSL_set_ex_data(tls, PaceIndex(), pace) != 1) {
      delete pace;
      return false;
    }
  }
  if (const uint64_t pass = passes.load(std::memory_order_relaxed); pace->pass != pass) *pace = {pass, 0};
  if (pace->records >= *limit) return true;
  ++pace->records;
  return false;
}

SslReadHook::Filter FilterOf(const SSL* tls) {
  const SSL_CTX* context = SSL_get_SSL_CTX(tls);
  const auto* filter = context && FilterIndex() >= 0
                           ? static_cast<const SslReadHook::Filter*>(SSL_CTX_get_ex_data(context, FilterIndex()))
                           : nullptr;
  return filter ? *filter : nullptr;
}

}  // namespace

SslReadHook::Reader::Reader() { readers.fetch_add(1, std::memory_order_relaxed); }

SslReadHook::Reader::~Reader() { readers.fetch_sub(1, std::memory_order_relaxed); }

SslReadHook::Read SslReadHook::OpenSslRead() {
  static const auto read = reinterpret_cast<Read>(OpenSslFunction("SSL_read"));
  return read;
}

// OpenSSL reads from a source that has nothing, and keeps the state of the record that it is in, if any; it then looks
// at the socket's own source for why it waits.
int SslReadHook::ReadLater(SSL* tls) {
  BIO* socket = SSL_get_rbio(tls);
  BIO* nothing = BIO_new(BIO_s_mem());
  if (!socket || !nothing || BIO_up_ref(socket) != 1) {
    BIO_free(nothing);
    return -1;
  }
  BIO_set_mem_eof_return(nothing, -1);
  SSL_set0_rbio(tls, nothing);
  char octet = 0;
  const int read = OpenSslRead()(tls, &octet, 1);
  SSL_set0_rbio(tls, socket);  // frees `nothing`
  BIO_set_retry_read(socket);
  return read;
}

void SslReadHook::FilterReadsOf(SSL_CTX* context, Filter filter) {
  if (!context || FilterIndex() < 0) return;
  auto* kept = static_cast<Filter*>(SSL_CTX_get_ex_data(context, FilterIndex()));
  if (kept) {
    *kept = filter;
  } else if (filter) {
    kept = new Filter(filter);
    if (SSL_CTX_set_ex_data(context, FilterIndex(), kept) != 1) delete kept;
  }
}

void SslReadHook::PaceReadsOf(SSL_CTX* context, int mostRecords) {
  if (!context || PaceLimitIndex() < 0) return;
  if (auto* kept = static_cast<int*>(SSL_CTX_get_ex_data(context, PaceLimitIndex()))) {
    *kept = mostRecords;
    return;
  }
  auto* kept = new int(mostRecords);
  if (SSL_CTX_set_ex_data(context, PaceLimitIndex(), kept) != 1) delete kept;
}

void SslReadHook::NewPass() { passes.fetch_add(1, std::memory_order_relaxed); }

bool SslReadHook::ReadThrough(SSL* tls, Reader* reader) {
  if (tls && ReaderIndex() >= 0 && !ReaderOf(tls) && SSL_set_ex_data(tls, ReaderIndex(), reader) == 1) return true;
  delete reader;
  return false;
}

SslReadHook::Reader* SslReadHook::ReaderOf(const SSL* tls) {
  if (readers.load(std::memory_order_relaxed) == 0 || !tls || ReaderIndex() < 0) return nullptr;
  return static_cast<Reader*>(SSL_get_ex_data(tls, ReaderIndex()));
}

void SslReadHook::StopReadingThrough(SSL* tls) {
  Reader* reader = ReaderOf(tls);
  if (!reader) return;
  SSL_set_ex_data(tls, ReaderIndex(), nullptr);
  delete reader;
}

bool SslReadHook::IsInPlace() {
  return dlsym(RTLD_DEFAULT, "SSL_read") == reinterpret_cast<void*>(&SSL_read) &&
         dlsym(RTLD_DEFAULT, "SSL_pending") == reinterpret_cast<void*>(&SSL_pending);
}

extern "C" [[gnu::visibility("default")]] int SSL_read(SSL* tls, void* buffer, int capacity) {
  SslReadHook::Reader* reader = SslReadHook::ReaderOf(tls);
  int read = 0;
  if (reader) {
    read = reader->Read(tls, buffer, capacity);
  } else if (HasReadItsShare(tls)) {
    read = SslReadHook::ReadLater(tls);
  } else {
    read = SslReadHook::OpenSslRead()(tls, buffer, capacity);
  }
  const SslReadHook::Filter filter = FilterOf(tls);
  return filter ? filter(tls, buffer, read, capacity) : read;
}

// The library reads again at once only while this says that more is waiting: what a reader keeps counts.
extern "C" [[gnu::visibility("default")]] int SSL_pending(const SSL* tls) {
  const SslReadHook::Reader* reader = SslReadHook::ReaderOf(tls);
  return OpenSslPending()(tls) + (reader ? reader->Waiting() : 0);
}
