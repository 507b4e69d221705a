/*
 * Reads the raw octets of BVLC-SC frames to learn which device sits behind a WebSocket, and writes
 * the audit lines for its acceptance or refusal. PeekConnectRequest must first note the VMAC and
 * UUID in the ScPeerInfo; until then LogAudit ignores the frames it is given. An accept sets
 * peer.accepted, which ends the auditing of that connection, while a refusal leaves it open for
 * another attempt. The helpers for VMACs and header lengths keep no state and answer false or
 * empty for a frame too short to tell.
 */
#include "hub/sc_transport/ScAudit.h"

#include <cctype>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/sc_transport/ScTransportStats.h"
#include "log/PeerDrivenLogLines.h"
#include "stack/datalink/sc/messages/BvlcHeader.h"

namespace {

using QVRBACnetStack::BvlcFunction;
using QVRBACnetStack::kScUuidLength;
using QVRBACnetStack::kScVmacLength;
using QVRBACnetStack::Octets;

// NAK: function answered (1) | result code (1) | error header marker (1) | class (2) | code (2) | details
constexpr size_t kResultCodeAt = 1;
constexpr size_t kErrorClassAt = 3;
constexpr size_t kErrorCodeAt = 5;
// Doubles as the least length of a NAK: 1 + 1 + 1 + 2 + 2 = 7 octets come before the details,
// which may be empty.
constexpr size_t kErrorDetailsAt = 7;
constexpr uint8_t kNak = 1;
constexpr size_t kMostCloseReasonOctets = 123;

// High octet first, so 0x00 0x97 gives 151. The caller must have checked that both octets are
// there.
unsigned Read16(Octets octets, size_t at) { return octets[at] << 8 | octets[at + 1]; }

// A close frame's reason is UTF-8 of at most 123 octets (RFC 6455, 5.5.1 and 5.5): the text is cut between characters,
// and an octet that begins no well-formed character becomes "?".
std::string CloseReason(std::string_view text) {
  std::string reason;
  while (!text.empty()) {
    // A length of 0 means that no character begins here. substr stops at the end of the text, so a
    // character cut off there reaches the check short.
    size_t length = Utf8SequenceLength(text);
    const bool wellFormed = length != 0 && IsWellFormedUtf8(text.substr(0, length));
    if (!wellFormed) length = 1;
    // Tested before appending, so a character goes in whole or not at all: with 122 octets taken,
    // a two-octet character ends the reason at 122.
    if (reason.size() + length > kMostCloseReasonOctets) break;
    reason += wellFormed ? text.substr(0, length) : "?";
    text.remove_prefix(length);
  }
  return reason;
}

// The emptiness test has to come first, since it guards the read of frame[0].
bool HasFunction(Octets frame, BvlcFunction function) { return !frame.empty() && BvlcFunction{frame[0]} == function; }

// Empty too when the header is incomplete.
Octets Payload(Octets frame) {
  const size_t headerLength = BvlcHeaderLength(frame);
  return headerLength == 0 ? Octets{} : frame.subspan(headerLength);
}

// The group lengths together must not exceed the octets given, because first() and subspan() do
// not check. Both callers that take octets from a frame have made sure of that.
std::string HexGroups(Octets octets, std::initializer_list<size_t> groupLengths, char separator) {
  std::string text;
  for (const size_t length : groupLengths) {
    if (!text.empty()) text += separator;
    for (const uint8_t octet : octets.first(length)) text += Format("%02x", octet);
    octets = octets.subspan(length);
  }
  return text;
}

std::string RefusalReason(Octets result) {
  // The length test guards each fixed offset read below; an answer that is cut short or is no NAK
  // gets the general wording.
  if (result.size() < kErrorDetailsAt || result[kResultCodeAt] != kNak) return "no reason given";
  const std::string details(result.begin() + kErrorDetailsAt, result.end());
  const std::string shown = details.empty() ? "no details" : '"' + LogSafeText(details) + '"';
  return Format("%s, error class %u code %u", shown.c_str(), Read16(result, kErrorClassAt),
                Read16(result, kErrorCodeAt));
}

// What to do about a refusal, as the log and the connection log tell it; empty where the hub knows nothing to do.
std::string RefusalAdvice(Octets result) {
  constexpr std::string_view kWithoutHello = "Connect messages require the Hello destination option";
  constexpr unsigned kResources = 3;
  constexpr unsigned kNoSpaceToAddPeer = 19;
  constexpr unsigned kNodeDuplicateVmac = 151;
  if (result.size() < kErrorDetailsAt || result[kResultCodeAt] != kNak) return "";
  // A view into the frame, not a copy, so it is good only while the frame's octets are.
  const std::string_view details(reinterpret_cast<const char*>(result.data()) + kErrorDetailsAt,
                                 result.size() - kErrorDetailsAt);
  // Devices of an earlier edition of Annex AB send no Hello option; a compatibility setting admits them.
  if (details == kWithoutHello) {
    return "to admit a device that leaves the Hello option out, set sc-accept-device-without-hello = true in the "
           "hub's configuration file (or start it with --sc-accept-device-without-hello on) and restart the hub";
  }
  if (Read16(result, kErrorCodeAt) == kNodeDuplicateVmac) {
    return "another connected device already uses this VMAC: give each device its own VMAC (or restart the "
           "duplicate)";
  }
  if (Read16(result, kErrorClassAt) == kResources && Read16(result, kErrorCodeAt) == kNoSpaceToAddPeer) {
    return "the hub holds as many devices as it takes: raise sc-max-hub-connections, or disconnect a device";
  }
  return "";
}

// Empty stays empty, so a refusal without advice does not record a lone full stop.
std::string Sentence(std::string text) {
  if (text.empty()) return text;
  // toupper is undefined for negative values other than EOF, which a plain char above 127 may be;
  // hence the cast.
  text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  return text + ".";
}

void LogAccepted(const ScPeerInfo& peer) {
  Log(LogLevel::info, "SC audit: %s is BACnet/SC device VMAC %s, UUID %s, certificate \"%s\" - connected",
      DeviceLabel(peer).c_str(), peer.vmac.c_str(), peer.uuid.c_str(), peer.certificateSubject.c_str());
  RecordConnectionEvent(ScEventKind::kAccepted, peer.address, peer.certificateSubject, "",
                        "VMAC " + peer.vmac + ", UUID " + peer.uuid);
}

void LogRefused(const ScPeerInfo& peer, const std::string& reason, const std::string& advice) {
  Log(LogLevel::warning,
      "SC audit: %s - BACnet/SC device VMAC %s, UUID %s, certificate \"%s\" - Connect-Request refused by the hub: "
      "%s%s",
      DeviceLabel(peer).c_str(), peer.vmac.c_str(), peer.uuid.c_str(), peer.certificateSubject.c_str(), reason.c_str(),
      advice.empty() ? "" : (" - " + advice).c_str());
  RecordConnectionEvent(ScEventKind::kRefused, peer.address, peer.certificateSubject, "",
                        "Connect-Request refused: " + reason + " (VMAC " + peer.vmac + ")", "", Sentence(advice));
}

}  // namespace

std::string DeviceLabel(const ScPeerInfo& peer) {
  constexpr std::string_view kNumberMark = "|client=";
  // Searches from the end, so an earlier mark inside the name does no harm: "a|client=12" gives
  // "12". Without a mark the label is the address alone.
  const size_t mark = peer.name.rfind(kNumberMark);
  const std::string number = mark == std::string::npos ? "" : peer.name.substr(mark + kNumberMark.size());
  return "device at " + peer.address + (number.empty() ? "" : " (connection " + number + ")");
}

size_t BvlcHeaderLength(Octets frame) {
  const auto header = QVRBACnetStack::PeekHeader(frame);
  // Two cases give 0: no header could be read at all, or one was read whose length is not known
  // yet.
  return header ? header->length.value_or(0) : 0;
}

bool PeekConnectRequest(ScPeerInfo& peer, Octets frame) {
  if (!HasFunction(frame, BvlcFunction::connectRequest)) return false;
  const Octets request = Payload(frame);
  // Checked before anything is written, so a short request leaves the peer's earlier VMAC and UUID
  // as they were. A later complete request overwrites them.
  if (request.size() < kScVmacLength + kScUuidLength) return false;
  peer.vmac = HexGroups(request, {1, 1, 1, 1, 1, 1}, ':');
  // The groups add up to the UUID's 16 octets and print as 8-4-4-4-12 hex digits.
  peer.uuid = HexGroups(request.subspan(kScVmacLength), {4, 2, 2, 2, 6}, '-');
  return true;
}

bool IsDisconnectAck(Octets frame) { return HasFunction(frame, BvlcFunction::disconnectAck); }

std::string LogAudit(ScPeerInfo& peer, Octets frame, ScTransportStats& stats) {
  // Also keeps ordinary traffic cheap: after acceptance every frame stops here.
  if (peer.accepted || peer.uuid.empty()) return "";
  // The answer leaves while the stack handles the device's Connect-Request; its line is still written every time.
  const QVRLog::UnlimitedLogLines auditTrail;
  if (HasFunction(frame, BvlcFunction::connectAccept)) {
    peer.accepted = true;
    LogAccepted(peer);
    return "";
  }
  if (!HasFunction(frame, BvlcFunction::result)) return "";
  const std::string reason = RefusalReason(Payload(frame));
  LogRefused(peer, reason, RefusalAdvice(Payload(frame)));
  // peer.accepted stays false, so each refused attempt on the same WebSocket is logged and counted
  // anew.
  ++stats.connectRequestsRefused;
  // The opening words take 25 octets, which leaves 98 for the reason. Details come first in it, so
  // when they are long the class and code are what is cut; the log line has them in full.
  return CloseReason("Connect-Request refused: " + reason);
}

// function (1) | control (1) | message ID (2) | originating VMAC (6), when control bit 3 is set | destination VMAC (6),
// when bit 2 is set | ...
namespace {

// Function, control and message ID take 1 + 1 + 2 octets.
constexpr size_t kFirstVmacAt = 4;

// The shift binds tighter than the mask: a control octet of 0x08 has bit 3 set and bit 2 clear. A
// frame without a control octet has no bits set.
bool Has(Octets frame, unsigned controlBit) { return frame.size() > 1 && (frame[1] >> controlBit & 1) != 0; }

std::optional<QVRBACnetStack::BACnetSCVmac> VmacAt(Octets frame, size_t at) {
  if (frame.size() < at + kScVmacLength) return std::nullopt;
  QVRBACnetStack::BACnetSCVmac vmac;
  std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(at), kScVmacLength, vmac.begin());
  return vmac;
}

}  // namespace

bool IsBroadcast(Octets frame) {
  using namespace QVRBACnetStack::BvlcControl;
  if (!Has(frame, kDestinationVmacBit)) return false;
  // The destination VMAC follows the originating one when that is present, so it starts at 4 or at
  // 10.
  const size_t at = kFirstVmacAt + (Has(frame, kOriginatingVmacBit) ? kScVmacLength : 0);
  // A frame that ends inside the VMAC yields nullopt, which equals no VMAC, so it does not count
  // as a broadcast.
  return VmacAt(frame, at) == QVRBACnetStack::kBroadcastVmac;
}

std::optional<QVRBACnetStack::BACnetSCVmac> OriginatingVmac(Octets frame) {
  if (!Has(frame, QVRBACnetStack::BvlcControl::kOriginatingVmacBit)) return std::nullopt;
  // When present, this VMAC comes first, so its place does not depend on the destination bit.
  return VmacAt(frame, kFirstVmacAt);
}

std::string VmacText(const QVRBACnetStack::BACnetSCVmac& vmac) { return HexGroups(vmac, {1, 1, 1, 1, 1, 1}, ':'); }
