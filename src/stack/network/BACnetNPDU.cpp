#include "stack/network/BACnetNPDU.h"

#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/HexText.h"
#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {
namespace {

void RenderNumber(RenderElementList& elements, const char* name, unsigned number) {
  if (RenderableValue* node = elements.AddValue(name)) node->SetValueString(std::to_string(number));
}

void RenderAddress(RenderElementList& elements, const char* name, Octets address) {
  RenderableValue* node = elements.AddValue(name);
  if (!node) return;
  node->SetAttribute("length", std::to_string(address.size()));
  if (!address.empty()) node->SetValueString(OctetsToHexString(address));
}

}  // namespace

BACnetNPDU& BACnetNPDU::operator=(const BACnetNPDU& other) {
  if (this == &other) return *this;
  header_ = other.header_;
  message_ = other.message_ ? other.message_->Clone() : nullptr;
  valid_ = other.valid_;
  if (other.message_ && !message_) valid_ = Log().Error("failed to clone networkLayerMessage");
  return *this;
}

void BACnetNPDU::Reset() {
  header_ = {};
  message_.reset();
  valid_ = false;
}

bool BACnetNPDU::SetDestination(uint16_t network, Octets address, uint8_t hopCount) {
  if (!header_.destinationAddress.Assign(address)) {
    return Log().Error("DADR length=[%zu] exceeds BACNET_NPDU_MAX_DLEN=[%u]", address.size(), BACNET_NPDU_MAX_DLEN);
  }
  SetControl(kDestinationBit, true);
  header_.destinationNetwork = network;
  header_.hopCount = hopCount;
  valid_ = true;
  return true;
}

void BACnetNPDU::ClearDestination() {
  SetControl(kDestinationBit, false);
  header_.destinationNetwork = kLocalNetwork;
  header_.destinationAddress.Clear();
  header_.hopCount = 0;
}

bool BACnetNPDU::SetSource(uint16_t network, Octets address) {
  if (address.empty()) {
    return Log().Error(
        "SADR length is zero; cl. 6.2.2 bit 3 defines SLEN = 0 as invalid when the source specifier is set");
  }
  if (!header_.sourceAddress.Assign(address)) {
    return Log().Error("SADR length=[%zu] exceeds BACNET_NPDU_MAX_SLEN=[%u]", address.size(), BACNET_NPDU_MAX_SLEN);
  }
  SetControl(kSourceBit, true);
  header_.sourceNetwork = network;
  valid_ = true;
  return true;
}

void BACnetNPDU::SetExpectingReply(bool expecting) {
  SetControl(kExpectingReplyBit, expecting);
  valid_ = true;
}

void BACnetNPDU::SetNetworkPriority(NetworkPriority priority) {
  header_.control = (header_.control & ~kPriorityMask) | (static_cast<uint8_t>(priority) & kPriorityMask);
  valid_ = true;
}

NetworkPriority BACnetNPDU::GetNetworkPriorityForEventPriority(uint8_t eventPriority) {
  if (eventPriority < 64) return NetworkPriority::lifeSafety;
  if (eventPriority < 128) return NetworkPriority::criticalEquipment;
  if (eventPriority < 192) return NetworkPriority::urgent;
  return NetworkPriority::normal;
}

bool BACnetNPDU::SetNetworkLayerMessageAndTakeControl(NetworkMessageType type,
                                                      std::unique_ptr<BACnetNetworkLayerProtocolMessage> message) {
  if (!message) {
    Log().Notice("Network Layer message does not exist");
    return false;
  }
  SetControl(kNetworkMessageBit, true);
  header_.messageType = type;
  TakeOver(message_, std::move(message));
  valid_ = true;
  return true;
}

bool BACnetNPDU::SetFromNetworkParameters(const BACnetNetworkParameters& parameters, bool fromVirtualDevice) {
  // A virtual device's message has crossed the virtual router already.
  const uint8_t hopCount =
      parameters.HasHopCount() ? parameters.GetHopCount() : kMaxHopCount - (fromVirtualDevice ? 1 : 0);
  bool addressed = true;
  if (parameters.GetDestinationNetwork() == kGlobalBroadcastNetwork) {
    addressed = SetDestination(kGlobalBroadcastNetwork, {}, hopCount);
  } else if (IsNetworkNumber(parameters.GetSourceNetwork())) {
    const Octets address = parameters.GetBroadcastFlag() ? Octets{} : parameters.GetSourceAddress();
    addressed = SetDestination(parameters.GetSourceNetwork(), address, hopCount);
  } else if (parameters.HasDestination() && parameters.GetDestinationNetwork() != kLocalNetwork) {
    addressed = SetDestination(parameters.GetDestinationNetwork(), parameters.GetDestinationAddress(), hopCount);
  }
  if (!addressed) return Log().Error("unable to set the destination address for the outgoing message");
  return true;
}

bool BACnetNPDU::SetFromOnlyNetworkParameters(const BACnetNetworkParameters& parameters) {
  Reset();
  if (IsNetworkNumber(parameters.GetDestinationNetwork()) &&
      !SetSource(parameters.GetDestinationNetwork(), parameters.GetDestinationAddress())) {
    return Log().Error("Failed to set source from destination parameters");
  }
  if (IsNetworkNumber(parameters.GetSourceNetwork()) &&
      !SetDestination(parameters.GetSourceNetwork(), parameters.GetSourceAddress())) {
    return Log().Error("Error - unable to set the destination address for the outgoing message");
  }
  return true;
}

bool BACnetNPDU::GetElements(RenderElementList& elements) const {
  if (HasDestinationSpecifier()) {
    RenderNumber(elements, "DestinationNetwork", header_.destinationNetwork);
    RenderAddress(elements, "DestinationAddress", GetDestinationAddress());
    RenderNumber(elements, "HopCount", header_.hopCount);
  }
  if (HasSourceSpecifier()) {
    RenderNumber(elements, "SourceNetwork", header_.sourceNetwork);
    RenderAddress(elements, "SourceAddress", GetSourceAddress());
  }
  return HasDestinationSpecifier() || HasSourceSpecifier();
}

bool BACnetNPDU::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["version"] = std::to_string(kVersion);
    added["control"] = OctetsToHexString({&header_.control, 1});
    return true;
  });
}

}  // namespace QVRBACnetStack
