// Relaying. Every frame between two devices takes this road, so it works on the octets as they came: it allocates
// nothing, logs only failures, and finds its peers through the table's indexes.

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/hub/BACnetSCHubFunctionManager.h"
#include "stack/encoding/OctetCursor.h"

namespace QVRBACnetStack {
namespace {

using RelayBuffer = std::array<uint8_t, BACnetSCNodeSettings::kReceivableLengths.bvlc + kScVmacLength>;

// The frame as the hub passes it on (Annex AB.5.3.2, AB.5.3.3): it names its sender, and its destination only if that
// is everyone. Empty when it does not fit.
Octets Readdress(Octets frame, const BvlcHeader& header, const BACnetSCVmac& sender, RelayBuffer& buffer) {
  const bool isBroadcast = header.IsBroadcast();
  const uint8_t withSender = AssignBit(header.controlFlags, BvlcControl::kOriginatingVmacBit, true);
  OctetWriter writer(buffer);
  writer.WriteUInt8(static_cast<uint8_t>(header.function));
  writer.WriteUInt8(AssignBit(withSender, BvlcControl::kDestinationVmacBit, isBroadcast));
  writer.WriteUInt16(header.messageId);
  writer.Write(sender);
  if (isBroadcast) writer.Write(kBroadcastVmac);

  const Octets rest = frame.subspan(header.optionsOffset);
  if (!writer.Has(rest.size())) return {};
  writer.Write(rest);
  return {buffer.data(), writer.GetPosition()};
}

}  // namespace

const BACnetSCHubFunctionPeer* BACnetSCHubFunctionManager::FindOwnHubConnector() const {
  return peers_.FindByUuid(link_->GetUuid());
}

// This node counts as another while its own hub connector is a peer.
bool BACnetSCHubFunctionManager::IsUnicastForAnotherNode(const BvlcHeader& header) const {
  if (!header.destinationVmac || header.IsBroadcast()) return false;
  return header.destinationVmac != link_->GetVmac() || FindOwnHubConnector();
}

// An Encapsulated-NPDU for another node, in whose header decoding it would find no fault. A header of more octets than
// a list may have options is left to the decoder, which counts them.
bool BACnetSCHubFunctionManager::IsNpduInTransit(const BvlcHeader& header) const {
  return header.function == BvlcFunction::encapsulatedNpdu && header.length &&
         *header.length <= BACnetSCBVLL::kMaxOptionsInList &&
         !AnyBitSet(header.controlFlags, BvlcControl::kReservedMask) && IsUnicastForAnotherNode(header);
}

bool BACnetSCHubFunctionManager::RelayNpduInTransit(const Received& received) {
  ++framesRelayedInTransit_;
  // The NPDU must be sound; what it carries is its destination's business.
  BACnetNPDU npdu;
  BACnetStackErrorContainer error;
  npdu.Decode(received.frame.subspan(*received.header.length), error);
  if (!npdu.IsValid()) {
    return RefuseUndecodable(received.frame, received.header, received.connectionString, received.sender, error);
  }
  return !IsNpduFromItsSender(received) || RelayNpdu(received);
}

bool BACnetSCHubFunctionManager::IsNpduFromItsSender(const Received& received) {
  return !received.IsOriginForged() ||
         Log().Error(
             "Discarding hub-function Encapsulated-NPDU: Originating-Virtual-Address is not the connection peer's "
             "VMAC");
}

bool BACnetSCHubFunctionManager::RelayNpdu(const Received& received) const {
  return RelayEncapsulatedPacket(received) || Log().Error("Failed to relay the hub function packet to accepted peers");
}

bool BACnetSCHubFunctionManager::ForwardBvlcForAnotherNode(const Received& received) const {
  const ReportingScope scope;
  const auto function = static_cast<unsigned>(received.header.function);
  if (received.IsOriginForged()) {
    Log().Error(
        "Discarding hub-function BVLC function=[%u]: Originating-Virtual-Address is not the connection peer's VMAC",
        function);
    return true;
  }
  return RelayEncapsulatedPacket(received) ||
         Log().Error("Failed to relay the hub function BVLC function=[%u]", function);
}

bool BACnetSCHubFunctionManager::RelayEncapsulatedPacket(const Received& received) const {
  const ReportingScope scope;
  if (received.header.IsBroadcast()) return RelayBroadcast(received);
  return !IsUnicastForAnotherNode(received.header) || RelayUnicast(received);
}

bool BACnetSCHubFunctionManager::RelayUnicast(const Received& received) const {
  const BACnetSCVmac& destination = *received.header.destinationVmac;
  const Peer* target = destination == link_->GetVmac() ? FindOwnHubConnector() : peers_.FindByVmac(destination);
  if (!target || target == received.sender) return true;

  RelayBuffer buffer;
  const Octets frame = Readdress(received.frame, received.header, received.sender->vmac, buffer);
  if (frame.empty()) return Log().Error("Failed to rewrite the hub function unicast relay header");
  return !FitsPeer(*target, frame.size(), received.GetNpduLength()) || SendForwardedPacket(frame, *target);
}

bool BACnetSCHubFunctionManager::RelayBroadcast(const Received& received) const {
  RelayBuffer buffer;
  const Octets frame = Readdress(received.frame, received.header, received.sender->vmac, buffer);
  if (frame.empty()) {
    return Log().Error("Hub function broadcast relay is too long to add an originating virtual address; discarded");
  }

  unsigned failures = 0;
  for (const Peer& peer : peers_) {
    if (&peer == received.sender || !FitsPeer(peer, frame.size(), received.GetNpduLength())) continue;
    if (SendForwardedPacket(frame, peer)) continue;
    Log().Error(
        "Failed to relay the hub function broadcast packet to one accepted peer; continuing with remaining peers");
    ++failures;
  }
  if (failures != 0) {
    Log().Error("Hub function broadcast relay: %u forward(s) failed (of %zu accepted connections)", failures,
                peers_.size());
  }
  return true;
}

void BACnetSCHubFunctionManager::SendOwnBroadcast(Octets frame, size_t npduLength, std::string_view exceptConnection,
                                                  const LogSite& site) const {
  const Peer* excepted = peers_.FindByConnection(exceptConnection);
  const Peer* ownConnector = FindOwnHubConnector();
  for (const Peer& peer : peers_) {
    if (&peer == excepted || &peer == ownConnector || !FitsPeer(peer, frame.size(), npduLength)) continue;
    if (SendForwardedPacket(frame, peer)) continue;
    site.Error(
        "Failed to relay the locally-originated hub function broadcast packet to one accepted peer; continuing with "
        "remaining peers");
  }
}

bool BACnetSCHubFunctionManager::FitsPeer(const Peer& peer, size_t bvlcLength, size_t npduLength) {
  return BACnetDataLinkSC::FitsAdvertisedMaximums(peer.maximums, bvlcLength, npduLength, "a hub function connection");
}

bool BACnetSCHubFunctionManager::SendForwardedPacket(Octets frame, const Peer& peer) const {
  const ReportingScope scope;
  if (!link_->IsReady()) return Log().Error("CallbackSendMessageForPort does not exist");
  return link_->SendEncodedPacket(frame, AsOctets(peer.connectionString), /*broadcast=*/false) == frame.size();
}

}  // namespace QVRBACnetStack
