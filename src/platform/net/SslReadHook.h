#pragma once

#include <openssl/ssl.h>

/// The program's own `SSL_read` and `SSL_pending`, which libwebsockets calls in place of OpenSSL's: they let the
/// listeners see what a session reads before the library parses it (docs/architecture.md says how and what breaks
/// it). A session may read through a reader of its own, and the sessions of a TLS context through the filter that
/// the context was given. Any other session, such as the HTTPS client's on its own thread, reads from OpenSSL as if
/// there were no hook: one look-up, and nothing called.
class SslReadHook {
 public:
  using Read = int (*)(SSL* tls, void* buffer, int capacity);
  /// Given what the library was about to get, as `SSL_read` answers, and what it may still read: what it gets.
  using Filter = int (*)(SSL* tls, void* buffer, int read, int capacity);

  /// What one session reads in place of OpenSSL's `SSL_read`, until it stops.
  class Reader {
   public:
    Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    virtual ~Reader();

    virtual int Read(SSL* tls, void* buffer, int capacity) = 0;
    /// Octets that it holds for the library beyond what OpenSSL has: the library reads again at once while any wait.
    virtual int Waiting() const = 0;
  };

  /// OpenSSL's own `SSL_read`.
  static Read OpenSslRead();

  /// What a reader answers when it reads no more of the session for now, though its socket may hold more: OpenSSL's
  /// own answer to a read when nothing has come, which the library takes to mean that it reads again once the socket
  /// is readable, as it still is. Only for a session that has no record in hand (`SSL_has_pending`), which no poll
  /// would show.
  static int ReadLater(SSL* tls);

  /// Whether the libraries that the program loads call its own `SSL_read` and `SSL_pending`. When not, the program
  /// was built without them in its dynamic symbol table, and must not run: the listeners would see nothing.
  static bool IsInPlace();

  /// Every session of `context` reads through `filter`, from the next read on; null for none.
  static void FilterReadsOf(SSL_CTX* context, Filter filter);

  /// Every session of `context` that reads through no reader begins at most `mostRecords` reads a pass without a
  /// record in hand, each of which takes in a record: a further one answers as `ReadLater` does, until the next pass.
  /// For a library that reads in a loop of its own until it has what it wants, such as a whole answer head. 0 for no
  /// bound.
  static void PaceReadsOf(SSL_CTX* context, int mostRecords);
  /// A pass of the loop begins: each paced session may read its records again.
  static void NewPass();

  /// The session reads through `reader`, which it then owns. False, and `reader` deleted, when it cannot.
  static bool ReadThrough(SSL* tls, Reader* reader);
  /// The session's reader; null when it has none.
  static Reader* ReaderOf(const SSL* tls);
  /// The session reads from OpenSSL again, and its reader is deleted.
  static void StopReadingThrough(SSL* tls);
};
