/*
 * Speaks WebSocket by hand over a non-blocking OpenSSL connection to a server that shares its
 * thread. Writes and reads are retried inside `runUntil_`, which lets the server progress between
 * attempts, and the first of them also carries the TLS handshake through. Decrypted octets gather
 * in `input_`, where Upgrade and Receive take theirs from the front and leave the rest for the
 * next call. Once `ended_` is set, Write and ReadUntil leave the stream alone.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <openssl/err.h>

namespace {

constexpr uint8_t kMasked = 0x80;
constexpr uint8_t kLengthIn2Octets = 126;

sockaddr_in Loopback(uint16_t port) { return {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}}; }

size_t Read16(std::string_view octets) {
  return static_cast<uint8_t>(octets[0]) << 8 | static_cast<uint8_t>(octets[1]);
}

}  // namespace

RawClient::RawClient(uint16_t port, const ScTlsFiles& identity, RunUntil runUntil, int highestVersion)
    : runUntil_(std::move(runUntil)), socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  const sockaddr_in hub = Loopback(port);
  // Still blocking here: the kernel completes a loopback connect from the listen queue, before the
  // server accepts it.
  ended_ = connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&hub), sizeof hub) != 0;
  const int on = 1;
  setsockopt(socket_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fcntl(socket_.Get(), F_SETFL, O_NONBLOCK);

  const OpenSsl::Handle<SSL_CTX, SSL_CTX_free> context(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_set_max_proto_version(context.get(), highestVersion);
  if (!identity.certificate.empty()) {
    SSL_CTX_use_certificate_chain_file(context.get(), identity.certificate.c_str());
    SSL_CTX_use_PrivateKey_file(context.get(), identity.key.c_str(), SSL_FILETYPE_PEM);
  }
  // The SSL object keeps its own reference to the context, so `context` may go when the
  // constructor returns.
  tls_.reset(SSL_new(context.get()));
  SSL_set_tlsext_host_name(tls_.get(), "hub.example");
  SSL_set_fd(tls_.get(), socket_.Get());
  SSL_set_connect_state(tls_.get());
}

// A single attempt that does not run the server: the handshake stays unfinished until a later
// write or read resumes it.
void RawClient::SendClientHello() { SSL_do_handshake(tls_.get()); }

std::string RawClient::Upgrade(const std::string& subprotocols, const std::string& pipelined) {
  Write(
      "GET / HTTP/1.1\r\nHost: hub.example\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: AAAAAAAAAAAAAAAAAAAAAA==\r\nSec-WebSocket-Version: 13\r\n" +
      (subprotocols.empty() ? "" : "Sec-WebSocket-Protocol: " + subprotocols + "\r\n") + "\r\n" + pipelined);
  constexpr std::string_view kEndOfHead = "\r\n\r\n";
  if (!ReadUntil([&] { return input_.find(kEndOfHead) != std::string::npos; })) return "";
  const std::string head = input_.substr(0, input_.find(kEndOfHead) + kEndOfHead.size());
  input_.erase(0, head.size());
  return head;
}

// The masking key is all zeros, which leaves the payload as it is.
std::string RawClient::Frame(std::string_view payload, uint8_t firstOctet) {
  std::string frame(1, static_cast<char>(firstOctet));
  // A length up to 125 stands in this octet itself. 300 gives 0xFE 0x01 0x2C: the mask bit with
  // 126, then the length, high octet first. Payloads must stay below 65536 octets.
  frame += static_cast<char>(kMasked | std::min<size_t>(payload.size(), kLengthIn2Octets));
  if (payload.size() >= kLengthIn2Octets) {
    frame += {static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size())};
  }
  return frame.append(4, '\0').append(payload);
}

// Each retry passes the same buffer and length, as OpenSSL demands when an SSL_write could not
// finish.
void RawClient::Write(const std::string& octets) {
  runUntil_(
      [&] { return ended_ || !WouldBlock(SSL_write(tls_.get(), octets.data(), static_cast<int>(octets.size()))); });
}

void RawClient::WriteTogether(const std::vector<std::string>& records) {
  int on = 1;
  // While corked, the kernel holds back partial segments in spite of TCP_NODELAY; uncorking sends
  // what has gathered.
  setsockopt(socket_.Get(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
  for (const std::string& record : records) Write(record);
  on = 0;
  setsockopt(socket_.Get(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

void RawClient::SendTogether(const std::vector<std::string>& messages) {
  std::vector<std::string> frames;
  for (const std::string& message : messages) frames.push_back(Frame(message));
  WriteTogether(frames);
}

std::string RawClient::Receive() {
  // "nothing" means that the wait ran out with the stream still open.
  if (!ReadUntil([&] { return input_.size() >= 2; })) return ended_ ? "dropped" : "nothing";
  const size_t headerLength = input_[1] == kLengthIn2Octets ? 4 : 2;
  if (!ReadUntil([&] { return input_.size() >= headerLength; })) return "dropped";
  const size_t length = headerLength == 4 ? Read16(std::string_view(input_).substr(2)) : input_[1];
  if (!ReadUntil([&] { return input_.size() >= headerLength + length; })) return "dropped";

  const bool isClose = static_cast<uint8_t>(input_[0]) == (kFinal | kClose);
  const std::string payload = input_.substr(headerLength, length);
  input_.erase(0, headerLength + length);
  if (!isClose) return payload;
  Write(Frame(payload, kFinal | kClose));
  return "close " + std::to_string(Read16(payload)) + " " + payload.substr(2);
}

std::string RawClient::ReceiveRest() {
  // This condition never holds, so the wait lasts until the stream ends or `runUntil_` gives up.
  ReadUntil([] { return false; });
  return input_;
}

bool RawClient::WouldBlock(int result) {
  // Has to precede the clearing, because SSL_get_error consults the error queue.
  const int error = SSL_get_error(tls_.get(), result);
  ERR_clear_error();  // The server shares this thread's error queue.
  const bool wouldBlock = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
  ended_ |= result <= 0 && !wouldBlock;
  return wouldBlock;
}

bool RawClient::ReadUntil(const std::function<bool()>& enough) {
  runUntil_([&] {
    while (!enough() && !ended_) {
      char buffer[16384];
      const int count = SSL_read(tls_.get(), buffer, sizeof buffer);
      if (WouldBlock(count)) return false;
      if (count > 0) input_.append(buffer, count);
    }
    return true;
  });
  // Asked again because the wait also succeeds when the stream ends, possibly before enough has
  // come.
  return enough();
}
