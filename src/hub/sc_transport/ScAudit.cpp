#include "hub/sc_transport/ScAudit.h"

#include "common/Log.h"
#include "common/Text.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/sc_transport/ScTransportStats.h"

namespace {

using Octets = std::span<const uint8_t>;

constexpr uint8_t kBvlcResult = 0x00;
constexpr uint8_t kConnectRequest = 0x06;
constexpr uint8_t kConnectAccept = 0x07;

// Header: function (1) | control (1) | message ID (2) | originating VMAC | destination VMAC | two option lists
constexpr size_t kFixedHeaderLength = 4;
constexpr uint8_t kHasOriginatingVmac = 0x08;
constexpr uint8_t kHasDestinationVmac = 0x04;
constexpr uint8_t kHasDestinationOptions = 0x02;
constexpr uint8_t kHasDataOptions = 0x01;

// Option: marker (1) | with data: length (2) | data
constexpr uint8_t kMoreOptions = 0x80;
constexpr uint8_t kOptionHasData = 0x20;
constexpr size_t kOptionHeadLength = 3;

constexpr size_t kVmacLength = 6;
constexpr size_t kUuidLength = 16;

// NAK: function answered (1) | result code (1) | error header marker (1) | class (2) | code (2) | details
constexpr size_t kResultCodeAt = 1;
constexpr size_t kErrorClassAt = 3;
constexpr size_t kErrorCodeAt = 5;
constexpr size_t kErrorDetailsAt = 7;
constexpr uint8_t kNak = 1;

unsigned Read16(Octets octets, size_t at) { return octets[at] << 8 | octets[at + 1]; }

// False when the list breaks off. The position may end up beyond the frame.
bool SkipOptions(Octets frame, size_t& position) {
  for (uint8_t marker = kMoreOptions; marker & kMoreOptions;) {
    if (position >= frame.size()) return false;
    marker = frame[position];
    if (!(marker & kOptionHasData)) {
      ++position;
      continue;
    }
    if (frame.size() - position < kOptionHeadLength) return false;
    position += kOptionHeadLength + Read16(frame, position + 1);
  }
  return true;
}

// Empty too when the header is incomplete.
Octets Payload(Octets frame) {
  const size_t headerLength = BvlcHeaderLength(frame);
  return headerLength == 0 ? Octets{} : frame.subspan(headerLength);
}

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
  if (result.size() < kErrorDetailsAt || result[kResultCodeAt] != kNak) return "no reason given";
  const std::string details(result.begin() + kErrorDetailsAt, result.end());
  const std::string shown = details.empty() ? "no details" : '"' + LogSafeText(details) + '"';
  return Format("%s, error class %u code %u", shown.c_str(), Read16(result, kErrorClassAt),
                Read16(result, kErrorCodeAt));
}

void LogAccepted(const ScPeerInfo& peer) {
  Log(LogLevel::info, "SC audit: peer \"%s\" (%s) is BACnet/SC device VMAC %s, UUID %s, certificate \"%s\" - connected",
      peer.name.c_str(), peer.address.c_str(), peer.vmac.c_str(), peer.uuid.c_str(), peer.certificateSubject.c_str());
  RecordConnectionEvent(ScEventKind::kAccepted, peer.address, peer.certificateSubject, "",
                        "VMAC " + peer.vmac + ", UUID " + peer.uuid);
}

void LogRefused(const ScPeerInfo& peer, const std::string& reason) {
  Log(LogLevel::warning,
      "SC audit: peer \"%s\" (%s) - BACnet/SC device VMAC %s, UUID %s, certificate \"%s\" - Connect-Request refused by "
      "the hub: %s",
      peer.name.c_str(), peer.address.c_str(), peer.vmac.c_str(), peer.uuid.c_str(), peer.certificateSubject.c_str(),
      reason.c_str());
  RecordConnectionEvent(ScEventKind::kRefused, peer.address, peer.certificateSubject, "",
                        "Connect-Request refused: " + reason + " (VMAC " + peer.vmac + ")");
}

}  // namespace

size_t BvlcHeaderLength(Octets frame) {
  if (frame.size() < kFixedHeaderLength) return 0;
  const uint8_t control = frame[1];
  size_t position = kFixedHeaderLength;
  if (control & kHasOriginatingVmac) position += kVmacLength;
  if (control & kHasDestinationVmac) position += kVmacLength;
  if ((control & kHasDestinationOptions) && !SkipOptions(frame, position)) return 0;
  if ((control & kHasDataOptions) && !SkipOptions(frame, position)) return 0;
  return position <= frame.size() ? position : 0;
}

void PeekConnectRequest(ScPeerInfo& peer, Octets frame) {
  if (frame.empty() || frame[0] != kConnectRequest) return;
  const Octets request = Payload(frame);
  if (request.size() < kVmacLength + kUuidLength) return;
  peer.vmac = HexGroups(request, {1, 1, 1, 1, 1, 1}, ':');
  peer.uuid = HexGroups(request.subspan(kVmacLength), {4, 2, 2, 2, 6}, '-');
}

void LogAudit(ScPeerInfo& peer, Octets frame, ScTransportStats& stats) {
  if (peer.accepted || peer.uuid.empty() || frame.empty()) return;
  if (frame[0] == kConnectAccept) {
    peer.accepted = true;
    LogAccepted(peer);
  } else if (frame[0] == kBvlcResult) {
    LogRefused(peer, RefusalReason(Payload(frame)));
    ++stats.connectRequestsRefused;
  }
}
