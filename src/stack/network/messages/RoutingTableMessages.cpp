#include "stack/network/messages/RoutingTableMessages.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

// The lines of the members below that the Ack inherits name the Ack.

bool BACnetInitializeRoutingTable::AddPort(const BACnetRoutingTableEntry& port) {
  if (ports_.size() >= kMaxPorts) {
    return Log().InClass(typeid(*this)).Error("AddPort refused: already at the maximum of %zu ports", kMaxPorts);
  }
  return TryAllocate([&] { ports_.push_back(port); });
}

bool BACnetInitializeRoutingTable::SetPorts(std::span<const BACnetRoutingTableEntry> ports) {
  if (ports.size() > kMaxPorts) {
    return Log()
        .InClass(typeid(*this))
        .Error("SetPorts refused: [%zu] ports exceeds the maximum of %zu", ports.size(), kMaxPorts);
  }
  return TryAllocate([&] {
    std::vector copy(ports.begin(), ports.end());
    Reset();
    ports_ = std::move(copy);
  });
}

size_t BACnetInitializeRoutingTable::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Abort({error, Log().InClass(typeid(*this))}, AbortReason::other, "Buffer does not exist");
  OctetReader reader(input);
  const uint8_t declared = reader.ReadUInt8();
  std::vector<BACnetRoutingTableEntry> ports;
  while (ports.size() < declared) {
    if (reader.IsAtEnd()) {
      return Abort({error, Log().InClass(typeid(*this))}, AbortReason::other,
                   "Message declares [%u] ports but ran out of octets after [%zu]", declared, ports.size());
    }
    if (!TryAllocate([&] { ports.emplace_back(); })) return AbortOutOfMemory({error, Log().InClass(typeid(*this))});
    const size_t length = ports.back().Decode(reader.GetRest(), error);
    if (length == 0) return Log().InClass(typeid(*this)).Error("Error decoding a routing table entry");
    reader.Read(length);
  }
  if (!reader.IsAtEnd()) {
    return Abort({error, Log().InClass(typeid(*this))}, AbortReason::other,
                 "Message has [%zu] octets after its [%u] ports", reader.GetRest().size(), declared);
  }
  ports_ = std::move(ports);
  return input.size();
}

size_t BACnetInitializeRoutingTable::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort({error, Log().InClass(typeid(*this))}, AbortReason::other, "Buffer does not exist");
  OctetWriter writer(output);
  writer.WriteUInt8(static_cast<uint8_t>(ports_.size()));
  for (size_t index = 0; index < ports_.size(); ++index) {
    if (!writer.Has(1)) {
      return Abort({error, Log().InClass(typeid(*this))}, AbortReason::other,
                   "Ran out of buffer space encoding routing table entry [%zu] of [%zu]", index, ports_.size());
    }
    const size_t length = ports_[index].Encode(writer.GetRest(), error);
    if (length == 0) return Log().InClass(typeid(*this)).Error("Error encoding routing table entry");
    writer.Advance(length);
  }
  return writer.GetPosition();
}

bool BACnetInitializeRoutingTable::GetElements(RenderElementList& elements) const {
  for (const BACnetRoutingTableEntry& port : ports_) {
    if (!elements.AddElement(port, "Port")) return false;
  }
  return true;
}

bool BACnetInitializeRoutingTable::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["numberOfPorts"] = std::to_string(ports_.size());
    return true;
  });
}

bool BACnetInitializeRoutingTableAck::AddPort(const BACnetRoutingTableEntry& port) {
  if (!BACnetInitializeRoutingTable::AddPort(port)) return false;
  hasRoutingTableData_ = true;
  return true;
}

void BACnetInitializeRoutingTableAck::ClearRoutingTableData() {
  Reset();
  hasRoutingTableData_ = false;
}

size_t BACnetInitializeRoutingTableAck::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) {
    ClearRoutingTableData();
    return 0;
  }
  const size_t length = BACnetInitializeRoutingTable::Decode(input, error);
  if (length != 0) hasRoutingTableData_ = true;
  return length;
}

size_t BACnetInitializeRoutingTableAck::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return hasRoutingTableData_ ? BACnetInitializeRoutingTable::Encode(output, error) : 0;
}

bool BACnetInitializeRoutingTableAck::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["hasRoutingTableData"] = hasRoutingTableData_ ? "true" : "false";
    return !hasRoutingTableData_ || BACnetInitializeRoutingTable::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
