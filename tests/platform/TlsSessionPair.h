#pragma once

#include <openssl/ssl.h>

#include <functional>
#include <memory>
#include <string_view>

/// A TLS 1.3 client and server in memory, their records carried from one to the other only when asked: the server's
/// source answers as a socket with nothing in it does once it has given all that was carried.
class TlsSessionPair {
 public:
  /// Given the client's context and the server's before their sessions are made.
  using Preparation = std::function<void(SSL_CTX* client, SSL_CTX* server)>;
  explicit TlsSessionPair(const Preparation& prepare = {});
  ~TlsSessionPair();
  TlsSessionPair(const TlsSessionPair&) = delete;
  TlsSessionPair& operator=(const TlsSessionPair&) = delete;

  SSL* Client() const { return client_; }
  SSL* Server() const { return server_; }

  /// Both sides' handshakes; false when they fail.
  bool Handshake();
  /// What each side has written goes to the other.
  void Carry();
  /// The client writes `octets` in a record of their own, and the server gets it.
  void Send(std::string_view octets);
  /// The client asks for a key update, of the server's keys too when `requested`, and the server gets it.
  void SendKeyUpdate(bool requested);
  /// The server sends a session ticket (RFC 8446, 4.6.1), and the client gets it.
  void SendTicket();
  /// The server asks for a key update, of the client's keys too when `requested`, and the client gets it.
  void SendServerKeyUpdate(bool requested);
  /// Octets that the server has not read yet.
  size_t ServerUnread() const;

 private:
  SSL_CTX* clientContext_;
  SSL_CTX* serverContext_;
  SSL* client_;
  SSL* server_;
};
