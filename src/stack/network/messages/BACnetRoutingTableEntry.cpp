/*
 * Reads, writes, compares and renders one entry of a routing table, a four-octet header followed
 * by port info of variable length. Decode checks the octets before it builds a new entry through
 * the checking constructor and assigns that to itself. Encode writes the same layout back, so the
 * two must change together. Both report a failure as an abort in the error container and return 0.
 */
#include "stack/network/messages/BACnetRoutingTableEntry.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// A refused network leaves the three fields at their defaults and SetValid uncalled; the log line
// is the only other notice.
BACnetRoutingTableEntry::BACnetRoutingTableEntry(uint16_t connectedDnet, uint8_t portId, Octets portInfo) {
  if (!IsNetworkNumber(connectedDnet)) {
    Log().Error("Invalid connectedDnet.  ConnectedDnet cannot be 0 (local network) or 65535 (broadcast DNET)");
    return;
  }
  connectedDnet_ = connectedDnet;
  portId_ = portId;
  SetValid(portInfo_.Assign(portInfo));
}

size_t BACnetRoutingTableEntry::Decode(Octets input, BACnetStackErrorContainer& error) {
  // Cleared first, so that each abort below leaves the entry marked as not valid, although its
  // fields still hold their earlier values.
  SetValid(false);
  if (input.empty()) return Abort(error, AbortReason::other, "buffer is empty");
  OctetReader reader(input);
  if (!reader.Has(kHeaderLength)) {
    return Abort(error, AbortReason::other, "not enough bytes in message to decode the BACnetRoutingTableEntry");
  }
  const uint16_t connectedDnet = reader.ReadUInt16();
  const uint8_t portId = reader.ReadUInt8();
  const uint8_t portInfoLength = reader.ReadUInt8();
  if (!IsNetworkNumber(connectedDnet)) {
    return Abort(error, AbortReason::other,
                 "Invalid connectedDnet in decoded routing table entry.  ConnectedDnet cannot be 0 (local network) or "
                 "65535 (broadcast DNET)");
  }
  // The length octet is the sender's claim, so it is compared with what remains before that many
  // octets are read.
  if (!reader.Has(portInfoLength)) {
    return Abort(error, AbortReason::other, "PortInfoLength=[%u] exceeds the [%zu] octets remaining in the message",
                 portInfoLength, reader.GetRest().size());
  }
  *this = {connectedDnet, portId, reader.Read(portInfoLength)};
  // The octets used, not the size of the input, so that a caller can go on to the next entry. 00
  // 05 01 02 41 42 gives network 5, port 1, two octets of port info and a return of 6, whatever
  // follows.
  return reader.GetPosition();
}

size_t BACnetRoutingTableEntry::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "invalid buffer, cannot encode");
  OctetWriter writer(output);
  if (!writer.Has(kHeaderLength))
    return Abort(error, AbortReason::other, "not enough space to encode RoutingTableEntry");
  // Checked for the whole entry before the first write, so a refused call writes nothing. Three
  // octets of port info need 4 + 3 = 7.
  if (!writer.Has(GetMinimumMemoryCount())) {
    return Abort(error, AbortReason::other,
                 "not enough space to encode RoutingTableEntry: need [%zu] octets, have [%zu]", GetMinimumMemoryCount(),
                 output.size());
  }
  writer.WriteUInt16(connectedDnet_);
  writer.WriteUInt8(portId_);
  // The cast loses nothing, because the port info is bounded by UINT8_MAX.
  writer.WriteUInt8(static_cast<uint8_t>(portInfo_.size()));
  writer.Write(GetPortInfo());
  return writer.GetPosition();
}

std::unique_ptr<BACnetObjectBase> BACnetRoutingTableEntry::Clone() const {
  if (auto clone = TryMake<BACnetRoutingTableEntry>(*this)) return clone;
  return Log().Error("Not enough memory to clone BACnetRoutingTableEntry");
}

bool BACnetRoutingTableEntry::IsEqual(const BACnetObjectBase& other) const {
  // An object of another class gives a null pointer here and so compares as unequal. The validity
  // mark takes no part in the comparison.
  const auto* entry = dynamic_cast<const BACnetRoutingTableEntry*>(&other);
  return entry && connectedDnet_ == entry->connectedDnet_ && portId_ == entry->portId_ && portInfo_ == entry->portInfo_;
}

bool BACnetRoutingTableEntry::GetElements(RenderElementList& elements) const {
  RenderableValue* node = elements.AddValue("PortInfo");
  if (!node) return false;
  node->SetAttribute("length", std::to_string(portInfo_.size()));
  // Port info is rendered as text, not as hex. An empty one still gets its element, with length 0.
  node->SetValueString(std::string(AsText(GetPortInfo())));
  return true;
}

bool BACnetRoutingTableEntry::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["connectedDnet"] = std::to_string(connectedDnet_);
    added["portId"] = std::to_string(portId_);
    return true;
  });
}

}  // namespace QVRBACnetStack
