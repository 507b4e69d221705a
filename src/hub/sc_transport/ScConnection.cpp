#include "hub/sc_transport/ScConnection.h"

#include <libwebsockets.h>

#include "common/Text.h"
#include "hub/sc_transport/ClientFrameCheck.h"
#include "hub/sc_transport/ScAudit.h"
#include "hub/sc_transport/ScTls.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/TlsKeyUpdates.h"

namespace {

constexpr int kSecondsToClose = 3;

// RFC 6455, 7.4: the codes that a close frame may carry are those that the registry assigns for it, and those of
// libraries and applications. 1004 to 1006 and 1015 are reserved, or stand for a close without a frame.
bool MayBeSent(unsigned code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// A close waits for a writeable callback, which never comes for a peer that has stopped reading.
void ScheduleClose(lws* handle) {
  lws_callback_on_writable(handle);
  lws_set_timeout(handle, PENDING_TIMEOUT_CLOSE_SEND, kSecondsToClose);
}

}  // namespace

std::optional<CloseFrameFault> FindCloseFrameFault(std::span<const uint8_t> body) {
  if (body.empty()) return std::nullopt;
  if (body.size() == 1) return CloseFrameFault{CloseCode::protocolError, "close frame with a one-octet body"};
  const unsigned code = body[0] << 8 | body[1];
  if (!MayBeSent(code)) return CloseFrameFault{CloseCode::protocolError, Format("close code %u may not be sent", code)};
  if (!IsWellFormedUtf8({reinterpret_cast<const char*>(body.data()) + 2, body.size() - 2})) {
    return CloseFrameFault{CloseCode::invalidPayload, "close reason not UTF-8"};
  }
  return std::nullopt;
}

int CloseWith(lws* handle, CloseCode code, std::string_view reason) {
  std::vector<unsigned char> octets(reason.begin(), reason.end());
  lws_close_reason(handle, static_cast<lws_close_status>(code), octets.data(), octets.size());
  return kCloseConnection;
}

std::string PeerAddressText(lws* handle) {
  const PeerAddress address = handle ? PeerAddressOf(lws_get_socket_fd(handle)) : PeerAddress{};
  return address.host + ":" + (address.port != 0 ? std::to_string(address.port) : "?");
}

void ScConnection::Open(lws* established) {
  handle = established;
  phase = Phase::open;
  peer.address = PeerAddressText(handle);
  peer.certificateSubject = PeerCertificateSubject(lws_get_ssl(handle));
  peer.certificateCommonName = PeerCertificateCommonName(lws_get_ssl(handle));
  peer.certificateIssuerName = PeerCertificateIssuerName(lws_get_ssl(handle));
  peer.connectedAt = std::chrono::system_clock::now();

  // Both may have come while it was being dialled.
  if (transmitQueue.Frames() != 0) lws_callback_on_writable(handle);
  if (closeRequest) ScheduleClose(handle);
}

void ScConnection::RequestClose(CloseCode code, std::string reason) {
  if (closeRequest) return;
  closeRequest = {code, std::move(reason)};
  if (phase == Phase::open) ScheduleClose(handle);
}

// Answering -1 to the writeable callback is the usual way, but on a libuv loop the library then closes twice, and the
// second time drops the socket before the close frame has left. Despite its name, this "kill" sends the frame.
void ScConnection::CarryOutCloseRequest() {
  if (phase != Phase::open) return;
  CloseNow(closeRequest->code, closeRequest->reason);
  lws_set_timeout(handle, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_SYNC);
  if (ClientFrameCheck* check = ClientFrameCheck::Of(lws_get_ssl(handle))) check->OnCloseSent();
}

int ScConnection::CloseNow(CloseCode code, std::string_view reason) {
  if (!closeRequest) closeRequest = {code, std::string(reason)};
  closeSent = true;
  phase = Phase::closing;
  return CloseWith(handle, code, reason);
}

void ScConnection::Drop(const char* why) {
  if (!endedBecause) endedBecause = why;
  phase = Phase::closing;
  lws_set_timeout(handle, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
}

// The library closes a connection itself for the faults of a message's fragments that it finds (a continuation with
// nothing to continue, say), and keeps the payload of the close frame that it sent. After the peer's close it keeps
// that one, to echo it.
void ScConnection::OnLibraryClosed() {
  // The socket of a peer that asked for key updates again and again, or sent tickets so, is shut under the library,
  // without a close frame.
  if (const char* why = TlsKeyUpdates::EndedBecause(lws_get_ssl(handle)); !endedBecause && !closeSent && !peerClosed) {
    endedBecause = why;
  }
  const int length = lws_get_close_length(handle);
  if (closeSent || peerClosed || length < 2) return;
  const unsigned char* payload = lws_get_close_payload(handle);
  const auto code = static_cast<CloseCode>(payload[0] << 8 | payload[1]);
  closeRequest = {code, LogSafeText({reinterpret_cast<const char*>(payload) + 2, static_cast<size_t>(length) - 2})};
  closeSent = true;
}

// The library would echo a faulty close frame as it came; failing the connection instead sends the hub's own.
int ScConnection::OnPeerInitiatedClose(std::span<const uint8_t> payload) {
  peerClosed = true;
  if (payload.size() >= 2) peerCloseCode = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
  if (const auto fault = FindCloseFrameFault(payload); fault && !closeSent) return CloseNow(fault->code, fault->reason);
  if (phase == Phase::open) ScheduleClose(handle);
  phase = Phase::closing;
  return kKeepConnection;
}

void ScConnection::OnSocketGone() {
  handle = nullptr;
  phase = Phase::closed;
  paused = false;
  transmitQueue = {};
}

void ScConnection::AllowReading(bool allow) { lws_rx_flow_control(handle, allow); }

bool ScConnection::HasUnwrittenFrames() const {
  return phase == Phase::open && (transmitQueue.Frames() != 0 || lws_partial_buffered(handle));
}

std::string ScConnection::Label() const { return dialled ? "hub \"" + peer.name + "\"" : DeviceLabel(peer); }

// The hub acknowledges a Disconnect-Request and then closes the WebSocket itself, so the close frame alone would blame
// the hub for what the peer asked. Only a close frame that left counts as the hub's.
std::string ScConnection::HowItEnded() const {
  const char* other = dialled ? "the other hub" : "the device";
  const char* hub = dialled ? "this hub" : "the hub";
  if (disconnectAcknowledged && (!closeSent || closeRequest->code == CloseCode::normal)) {
    return Format("%s asked to disconnect (Disconnect-Request, acknowledged)", other);
  }
  if (closeSent) {
    const std::string why = endedBecause ? endedBecause : closeRequest->reason;
    return Format("%s ended it: close code %u%s", hub, static_cast<unsigned>(closeRequest->code),
                  why.empty() ? "" : (" (" + why + ")").c_str());
  }
  if (peerClosed && peerCloseCode != 0) return Format("%s ended it: close code %u", other, peerCloseCode);
  if (peerClosed) return Format("%s ended it: a close frame without a code", other);
  if (closeRequest) {
    const std::string why = endedBecause ? endedBecause : closeRequest->reason;
    return Format("%s ended it, but its close frame never left (close code %u%s)", hub,
                  static_cast<unsigned>(closeRequest->code), why.empty() ? "" : (", " + why).c_str());
  }
  if (const char* why = endedBecause ? endedBecause : framingFault) {
    return Format("%s dropped it without a close frame: %s", hub, why);
  }
  return "lost: it ended without a close frame";
}
