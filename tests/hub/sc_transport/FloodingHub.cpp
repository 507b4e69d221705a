/*
 * Plays a TLS 1.3 hub for a single WebSocket connection and floods it. The constructor listens on
 * loopback and starts a thread, on which Serve waits for the dialler and Converse takes it through
 * handshake, request head and answer. Session keeps TLS apart from the socket: OpenSSL works on
 * memory while Fill and Flush carry the octets, so a whole flood can pile up before one Flush
 * sends it. The destructor and the thread share the connection's number under a mutex, so that a
 * shutdown can end the thread's waits before the join.
 */
#include "FloodingHub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/OpenSslHandles.h"

namespace {

// RFC 6455, 1.3.
constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The value of a header line of `head`, whatever the case of its name.
std::string HeaderValue(const std::string& head, std::string name) {
  std::string lower = head;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // The match starts at the CRLF before the name, so the 3 covers CR, LF and the colon: for
  // "Upgrade" the value is looked for 7 + 3 = 10 octets on.
  size_t start = at + name.size() + 3;
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string AcceptKey(const std::string& key) {
  const std::string keyed = key + std::string(kAcceptGuid);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(keyed.data(), keyed.size(), digest, &length, EVP_sha1(), nullptr);
  // A SHA-1 digest of 20 octets encodes to 28 characters, and EVP_EncodeBlock adds a NUL that its
  // result does not count.
  unsigned char encoded[64];
  const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return {reinterpret_cast<const char*>(encoded), static_cast<size_t>(written)};
}

// A TLS session over memory, carried to and from a blocking socket.
class Session {
 public:
  Session(SSL_CTX* context, int socket) : tls_(SSL_new(context)), socket_(socket) {
    BIO* in = BIO_new(BIO_s_mem());
    // Empty input must read as "try again": Handshake and ReadHead call Fill only on
    // SSL_ERROR_WANT_READ and would take an end of file for a failure.
    BIO_set_mem_eof_return(in, -1);
    SSL_set_bio(tls_.get(), in, BIO_new(BIO_s_mem()));
    SSL_set_accept_state(tls_.get());
  }

  SSL* Tls() const { return tls_.get(); }

  // What the session has written leaves; false once the peer has gone.
  bool Flush() {
    BIO* out = SSL_get_wbio(tls_.get());
    std::vector<char> octets(BIO_ctrl_pending(out));
    if (octets.empty()) return true;
    BIO_read(out, octets.data(), static_cast<int>(octets.size()));
    for (size_t sent = 0; sent < octets.size();) {
      const ssize_t wrote = send(socket_, octets.data() + sent, octets.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) return false;
      sent += static_cast<size_t>(wrote);
    }
    return true;
  }

  // Waits for more of the peer; false once it has gone.
  bool Fill() {
    char octets[16384];
    const ssize_t read = recv(socket_, octets, sizeof octets, 0);
    if (read <= 0) return false;
    BIO_write(SSL_get_rbio(tls_.get()), octets, static_cast<int>(read));
    return true;
  }

  bool Handshake() {
    while (SSL_do_handshake(tls_.get()) != 1) {
      // Flush comes before Fill because the peer may be waiting for what this step wrote; the
      // other way round, both ends would wait.
      if (!Flush() || SSL_get_error(tls_.get(), -1) != SSL_ERROR_WANT_READ || !Fill()) return false;
    }
    return Flush();
  }

  std::string ReadHead() {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
      char octets[4096];
      if (const int read = SSL_read(tls_.get(), octets, sizeof octets); read > 0) {
        head.append(octets, static_cast<size_t>(read));
      } else if (!Flush() || SSL_get_error(tls_.get(), read) != SSL_ERROR_WANT_READ || !Fill()) {
        return {};
      }
    }
    return head;
  }

 private:
  OpenSsl::Handle<SSL, SSL_free> tls_;
  int socket_;
};

}  // namespace

FloodingHub::FloodingHub(const ScTlsFiles& identity, Flood flood, With with)
    : flood_(flood), with_(with), listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_.Get(), 1) != 0 ||
      getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // No thread runs and port_ stays 0, so the destructor has nothing to join.
    return;
  }
  // The bind asked for port 0, so the system chose one. It is stored before the thread starts, and
  // a dialler that connects early waits in the listen queue.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this, identity] { Serve(identity); });
}

FloodingHub::~FloodingHub() {
  // Shutting down, unlike closing, wakes the thread's poll while the descriptor stays its own;
  // accept4 then fails and Serve returns.
  shutdown(listener_.Get(), SHUT_RDWR);
  {
    const std::lock_guard lock(connectionMutex_);
    if (connection_ >= 0) shutdown(connection_, SHUT_RDWR);
  }
  if (thread_.joinable()) thread_.join();
}

void FloodingHub::Serve(const ScTlsFiles& identity) {
  pollfd arrival{listener_.Get(), POLLIN, 0};
  if (poll(&arrival, 1, 20'000) != 1) return;
  const Descriptor socket(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (socket.Get() < 0) return;
  // Nothing here waits for long, should the dialler neither read nor close.
  const timeval limit{5, 0};
  setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  {
    const std::lock_guard lock(connectionMutex_);
    connection_ = socket.Get();
  }
  Converse(socket.Get(), identity);
  const std::lock_guard lock(connectionMutex_);
  connection_ = -1;  // before the socket closes, and its number may be another's
}

void FloodingHub::Converse(int socket, const ScTlsFiles& identity) {
  const OpenSsl::Handle<SSL_CTX, SSL_CTX_free> context(SSL_CTX_new(TLS_server_method()));
  // Key updates and tickets sent after the handshake at will belong to TLS 1.3.
  SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context.get(), identity.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), identity.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    return;
  }
  Session session(context.get(), socket);
  if (!session.Handshake()) return;
  const std::string head = session.ReadHead();
  if (head.empty()) return;

  const std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      AcceptKey(HeaderValue(head, "Sec-WebSocket-Key")) +
      "\r\nSec-WebSocket-Protocol: " + HeaderValue(head, "Sec-WebSocket-Protocol") + "\r\n\r\n";
  // A binary frame, unmasked as a hub's are (RFC 6455, 5.1).
  std::string octets = "\x82\x7e" +
                       std::string{static_cast<char>(kFrameLength >> 8), static_cast<char>(kFrameLength & 0xff)} +
                       std::string(kFrameLength, 'f');
  // With the answer, head and frame form one string that is cut into octets; otherwise the answer
  // goes ahead in a single write and only what follows is flooded.
  if (with_ == With::answer) {
    octets.insert(0, answer);
  } else {
    SSL_write(session.Tls(), answer.data(), static_cast<int>(answer.size()));
  }
  SSL* tls = session.Tls();
  // The frame alone makes 1004 turns: 2 octets of header, 2 of length (1000 is 0x03e8) and 1000 of
  // payload.
  const size_t records = with_ == With::nothing ? kFloodLength : octets.size();
  for (size_t sent = 0; sent < records; ++sent) {
    if (flood_ == Flood::requestedKeyUpdates) {
      SSL_key_update(tls, SSL_KEY_UPDATE_REQUESTED);
    } else if (flood_ == Flood::sessionTickets) {
      SSL_new_session_ticket(tls);
    }
    // The calls above only schedule a message; this writes it. Done on each turn, it keeps key
    // updates from merging into one and puts each message ahead of its octet.
    SSL_do_handshake(tls);
    if (with_ != With::nothing) SSL_write(tls, &octets[sent], 1);
  }
  // All at once, as a storm comes; then it waits until the dialler has gone.
  if (!session.Flush()) return;
  // Reading on takes in the dialler's replies, undecrypted, and ends when it closes or sends
  // nothing for 5 seconds.
  while (session.Fill()) {
  }
}
