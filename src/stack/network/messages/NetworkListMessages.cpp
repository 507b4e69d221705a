#include "stack/network/messages/NetworkListMessages.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

bool BACnetNetworkListMessage::AddNetworkNumbers(std::span<const uint16_t> networks) {
  return TryAllocate([&] { networks_.insert(networks_.end(), networks.begin(), networks.end()); });
}

std::optional<uint16_t> BACnetNetworkListMessage::GetNetworkNumber(size_t index) const {
  if (index < networks_.size()) return networks_[index];
  Log().InClass(typeid(*this)).Error("Invalid offset");
  return std::nullopt;
}

size_t BACnetNetworkListMessage::Decode(Octets input, BACnetStackErrorContainer& error) {
  const FailureContext context{error, Log().InClass(typeid(*this))};
  if (input.size() % sizeof(uint16_t) != 0) {
    return Abort(context, AbortReason::other, "invalid buffer contents. Must be a series of uint16_t values");
  }
  if (!TryAllocate([&] { networks_.resize(input.size() / sizeof(uint16_t)); })) return AbortOutOfMemory(context);
  OctetReader reader(input);
  for (uint16_t& network : networks_) network = reader.ReadUInt16();
  return reader.GetPosition();
}

size_t BACnetNetworkListMessage::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  OctetWriter writer(output);
  if (!writer.Has(networks_.size() * sizeof(uint16_t))) {
    return Abort({error, Log().InClass(typeid(*this))}, AbortReason::other, "not enough space to encode %s",
                 RenderForLog([this] { return GetTypeName(); }).c_str());
  }
  for (const uint16_t network : networks_) writer.WriteUInt16(network);
  return writer.GetPosition();
}

bool BACnetNetworkListMessage::GetElements(RenderElementList& elements) const {
  RenderableValue* list = elements.AddValue("NetworkNumbers");
  if (!list) return false;
  list->SetAttribute("count", std::to_string(networks_.size()));
  for (const uint16_t network : networks_) {
    RenderableValue* child = list->AddChild("NetworkNumber");
    if (!child) return false;
    child->SetValueString(std::to_string(network));
  }
  return true;
}

size_t BACnetIAmRouterToNetwork::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Abort(error, AbortReason::other, "buffer is empty");
  return BACnetNetworkListMessage::Decode(input, error);
}

size_t BACnetIAmRouterToNetwork::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "invalid buffer, cannot encode");
  if (GetNetworkNumberCount() == 0) {
    return Abort(error, AbortReason::other,
                 "empty network numbers, there must be at least one network number in the IAmRouterToNetwork");
  }
  return BACnetNetworkListMessage::Encode(output, error);
}

}  // namespace QVRBACnetStack
