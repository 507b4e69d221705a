/*
 * Joins a hub as a BACnet/SC node over TLS and WebSocket, then exchanges numbered NPDUs through
 * it. Join comes first and blocks; it ends by making the socket non-blocking for Send, Flush and
 * Receive. Outgoing messages are framed into out_ and leave through Flush, while ReadSome appends
 * decrypted octets to in_, from which TakeMessages cuts whole WebSocket messages and TakeBvlc the
 * NPDUs. Once closed_ is set it stays set, and reading and writing stop.
 */
#include "benchmarks/RelayBenchDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace RelayBenchmark {
namespace {

constexpr uint8_t kEncapsulatedNpdu = 0x01;
constexpr uint8_t kResult = 0x00;
constexpr uint8_t kConnectRequest = 0x06;
constexpr uint8_t kConnectAccept = 0x07;
constexpr uint8_t kDisconnectRequest = 0x08;

// BVLC-SC control flags and header option markers (ASHRAE 135 AB.2.2).
constexpr uint8_t kHasOrigin = 0x08;
constexpr uint8_t kHasDestination = 0x04;
constexpr uint8_t kHasDestinationOptions = 0x02;
constexpr uint8_t kHasDataOptions = 0x01;
constexpr uint8_t kMoreOptions = 0x80;
constexpr uint8_t kOptionHasData = 0x20;

// WebSocket opcodes (RFC 6455, 5.2).
constexpr uint8_t kBinary = 0x2;
constexpr uint8_t kClose = 0x8;

// Applies to each single blocking read or write during Join.
constexpr timeval kJoinPatience{5, 0};

std::string_view Octets(const Vmac& vmac) { return {reinterpret_cast<const char*>(vmac.data()), vmac.size()}; }

// High octet first, as the network expects: 1497 gives 05 D9.
void AppendUint16(std::string& to, unsigned value) {
  to += char(value >> 8);
  to += char(value);
}

// Function, control, message id; the Hello option (type 2, with one capabilities octet); then VMAC, device UUID,
// maximum BVLC length and maximum NPDU length.
std::string ConnectRequest(unsigned index, const Vmac& vmac) {
  std::string message{char(kConnectRequest), char(kHasDestinationOptions), 0, 1, 0x22, 0, 1, 0};
  message += Octets(vmac);
  // These 12 octets and the 4 of the index make the 16-octet UUID, so devices with different
  // indexes differ in it.
  message += std::string_view("relay-bench\0", 12);
  for (int shift = 24; shift >= 0; shift -= 8) message += char(index >> shift);
  AppendUint16(message, 1600);
  AppendUint16(message, 1497);
  return message;
}

// Where the header options that begin at `at` end, or past the end when they do not.
size_t SkipOptions(std::string_view message, size_t at) {
  // Starting with the more-options bit set makes the loop read the first marker. The Hello option
  // of ConnectRequest, 22 00 01 00, moves the position by 4: a marker, two length octets and one
  // of data. A length field cut short gives size + 1, which TakeBvlc rejects.
  for (uint8_t marker = kMoreOptions; marker & kMoreOptions && at < message.size();) {
    marker = message[at++];
    if (marker & kOptionHasData)
      at = at + 2 > message.size() ? message.size() + 1
                                   : at + 2 + (uint8_t(message[at]) << 8 | uint8_t(message[at + 1]));
  }
  return at;
}

}  // namespace

RelayBenchDevice::RelayBenchDevice(unsigned index, const Vmac& partner)
    : index_(index), vmac_(VmacOf(index)), partner_(partner) {}

RelayBenchDevice::~RelayBenchDevice() {
  // SSL_set_fd leaves the descriptor with the caller, so freeing the SSL does not close it. It is
  // still -1 if Join never ran.
  ssl_.reset();
  if (fd_ >= 0) close(fd_);
}

// The low 24 bits of the index fill the last three octets: 258 ends in 00 01 02.
Vmac RelayBenchDevice::VmacOf(unsigned index) {
  // A locally administered address, never the broadcast or the all-zero VMAC.
  return {0x02, 'R', 'B', uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
}

std::string RelayBenchDevice::Join(SSL_CTX* tls, uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // Without this, small frames could wait for earlier ones to be acknowledged, which would distort
  // the measured round trips.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &kJoinPatience, sizeof kJoinPatience);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &kJoinPatience, sizeof kJoinPatience);
  sockaddr_in hub{};
  hub.sin_family = AF_INET;
  hub.sin_port = htons(port);
  hub.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&hub), sizeof hub) != 0) return "cannot connect";
  ssl_.reset(SSL_new(tls));
  SSL_set_fd(ssl_.get(), fd_);
  if (SSL_connect(ssl_.get()) != 1) return "TLS handshake failed";

  out_ =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: cmVsYXktYmVuY2htYXJrIQ==\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Protocol: hub.bsc.bacnet.org\r\n\r\n";
  Flush();
  size_t headEnd;
  // A read that times out ends the wait too: ReadSome then gives false without setting closed_.
  while ((headEnd = in_.find("\r\n\r\n")) == std::string::npos)
    if (!ReadSome()) return "no WebSocket upgrade";
  if (in_.compare(0, 12, "HTTP/1.1 101") != 0) return "upgrade refused: " + in_.substr(0, in_.find('\r'));
  // Whatever follows the header is already WebSocket data and stays for TakeMessages.
  in_.erase(0, headEnd + 4);

  QueueWebSocketFrame(ConnectRequest(index_, vmac_));
  Flush();
  std::string refusal;
  for (bool accepted = false; !accepted;) {
    const bool open = TakeMessages([&](std::string_view message) {
      // Accumulated, so that a later message in the same batch cannot undo the acceptance.
      accepted |= message[0] == char(kConnectAccept);
      if (message[0] == char(kResult)) refusal = "Connect-Request refused";
    });
    if (!refusal.empty()) return refusal;
    if (!open || (!accepted && !ReadSome())) return "no Connect-Accept";
  }
  // Only now, because the waits above rely on blocking reads with a timeout.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return "";
}

void RelayBenchDevice::Send(const Vmac& to, std::string_view npdu) {
  std::string message{char(kEncapsulatedNpdu), char(kHasDestination)};
  AppendUint16(message, nextSequence_++);
  message += Octets(to);
  message += npdu;
  QueueWebSocketFrame(message);
  // Counted when queued, not when written, so a frame that never leaves out_ shows up as lost.
  sent.fetch_add(1, std::memory_order_relaxed);
}

// A client masks what it sends (RFC 6455, 5.3); a key of zeros leaves the payload as it is.
void RelayBenchDevice::QueueWebSocketFrame(std::string_view payload) {
  out_ += char(0x80 | kBinary);
  // Up to 125 the length fits the second octet; above that, 126 announces a 16-bit length. 1400
  // octets give 82 FE 05 78 before the key.
  if (payload.size() < 126) {
    out_ += char(0x80 | payload.size());
  } else {
    out_ += char(0x80 | 126);
    AppendUint16(out_, payload.size());
  }
  out_.append(4, '\0');
  out_ += payload;
}

void RelayBenchDevice::Flush() {
  while (!closed_ && written_ < out_.size()) {
    const int n = SSL_write(ssl_.get(), out_.data() + written_, out_.size() - written_);
    if (n > 0) {
      written_ += n;
      continue;
    }
    const int error = SSL_get_error(ssl_.get(), n);
    // Wanting to read or write only means trying again later, with the rest still queued; any
    // other error ends the connection.
    closed_ = error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ;
    break;
  }
  // The written part is dropped when nothing is left or it exceeds 1 MiB, so that a long queue is
  // not moved on every call.
  if (written_ == out_.size() || written_ > (1 << 20)) {
    out_.erase(0, written_);
    written_ = 0;
  }
}

bool RelayBenchDevice::ReadSome() {
  if (closed_) return false;
  char buffer[65536];
  const int n = SSL_read(ssl_.get(), buffer, sizeof buffer);
  if (n > 0) {
    in_.append(buffer, n);
    return true;
  }
  const int error = SSL_get_error(ssl_.get(), n);
  closed_ = error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
  return false;
}

bool RelayBenchDevice::TakeMessages(const std::function<void(std::string_view)>& take) {
  // A view into in_, so `take` must not read more or keep what it is given: the erase below
  // invalidates it.
  const std::string_view in = in_;
  size_t at = 0;
  bool open = true;
  while (open && in.size() - at >= 2) {
    size_t head = 2;
    uint64_t length = uint8_t(in[at + 1]) & 0x7f;
    if (length >= 126) {
      // 126 is followed by a 2-octet length and 127 by one of 8. No masking key is skipped, as
      // servers do not mask.
      head += length == 126 ? 2 : 8;
      if (in.size() - at < head) break;
      length = 0;
      for (size_t i = at + 2; i < at + head; ++i) length = length << 8 | uint8_t(in[i]);
    }
    // An incomplete message stays in in_ until more has been read.
    if (in.size() - at - head < length) break;
    const uint8_t opcode = in[at] & 0x0f;
    if (opcode == kClose) open = false;
    // Empty messages are passed over, so that takers may look at the first octet unchecked.
    if (opcode == kBinary && length > 0) take(in.substr(at + head, length));
    at += head + length;
  }
  in_.erase(0, at);
  closed_ |= !open;
  return open;
}

void RelayBenchDevice::Receive(const std::function<void(const Relayed&)>& take) {
  // Reads until the socket is empty, because the edge-triggered epoll of DeviceLoop would not
  // report octets left behind.
  while (ReadSome()) {
    TakeMessages([&](std::string_view message) { TakeBvlc(message, take); });
  }
}

// Function, control flags, message id, then the addresses and options that the flags announce (AB.2.2).
void RelayBenchDevice::TakeBvlc(std::string_view message, const std::function<void(const Relayed&)>& take) {
  if (message.size() < 4) return;
  if (message[0] == char(kDisconnectRequest)) closed_ = true;
  if (message[0] != char(kEncapsulatedNpdu)) return;
  const uint8_t control = message[1];
  Relayed frame{{}, uint16_t(uint8_t(message[2]) << 8 | uint8_t(message[3])), {}};
  size_t at = 4;
  if (control & kHasOrigin) {
    if (message.size() < at + 6) return;
    std::copy_n(message.begin() + at, 6, frame.origin.begin());
    at += 6;
  }
  // Not checked here: SkipOptions leaves a position past the end as it is, and the test after the
  // options catches it.
  if (control & kHasDestination) at += 6;
  if (control & kHasDestinationOptions) at = SkipOptions(message, at);
  if (control & kHasDataOptions) at = SkipOptions(message, at);
  if (at > message.size()) return;
  frame.npdu = message.substr(at);

  received.fetch_add(1, std::memory_order_relaxed);
  if (frame.origin != partner_ || frame.messageId != expectedSequence_)
    disordered.fetch_add(1, std::memory_order_relaxed);
  // Follows the frame just seen, so one gap counts once: with 5 expected, 7 counts as disordered
  // and 8 is expected next. After 65535 comes 0, as in the sender's counter.
  expectedSequence_ = frame.messageId + 1;
  take(frame);
}

}  // namespace RelayBenchmark
