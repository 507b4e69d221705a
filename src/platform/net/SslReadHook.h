#pragma once

#include <openssl/ssl.h>

/// The program's own `SSL_read` and `SSL_pending`, which libwebsockets calls in place of OpenSSL's: they let the
/// listeners see what a session reads before the library parses it (docs/architecture.md says how and what breaks
/// it). A session whose request head is held (`TlsHeadHold`) reads it through the hold; what the library then gets
/// passes the filter.
class SslReadHook {
 public:
  using Read = int (*)(SSL* tls, void* buffer, int capacity);
  /// Given what the library was about to get, as `SSL_read` answers, and what it may still read: what it gets.
  using Filter = int (*)(SSL* tls, void* buffer, int read, int capacity);

  /// OpenSSL's own `SSL_read`.
  static Read OpenSslRead();

  /// One filter for the program, set before the sessions that it is for read anything.
  static void SetFilter(Filter filter);
};
