#pragma once

#include "stack/network/BACnetNPDU.h"

// Small things that the files of the network layer share.
namespace QVRBACnetStack {

// An enumerator as the log gives it.
template <class Enum>
constexpr unsigned AsNumber(Enum value) {
  return static_cast<unsigned>(value);
}

// The NPDU names one network as its destination: it is neither local nor a global broadcast.
inline bool IsForRemoteNetwork(const BACnetNPDU& npdu) { return IsNetworkNumber(npdu.GetDestinationNetwork()); }

inline bool IsNetworkMessageOfType(const BACnetNPDU& npdu, NetworkMessageType type) {
  return npdu.IsNetworkLayerMessage() && npdu.GetNetworkLayerMessageType() == type;
}

// Makes `npdu` carry a new network-layer message, and answers that; null when memory runs out.
template <class Message, class... Arguments>
Message* AttachMessage(BACnetNPDU& npdu, Arguments&&... arguments) {
  auto message = TryMake<Message>(std::forward<Arguments>(arguments)...);
  Message* attached = message.get();
  if (attached) npdu.SetNetworkLayerMessageAndTakeControl(attached->GetMessageType(), std::move(message));
  return attached;
}

inline bool AddressToSourceOf(const BACnetNPDU& received, BACnetNPDU& answer) {
  return answer.SetDestination(received.GetSourceNetwork(), received.GetSourceAddress());
}

// 0 for BACnet/IPv6, whose addresses are not checked.
constexpr size_t GetMacLength(DataLinkType type) {
  if (type == DataLinkType::ipv4) return kIpv4MacLength;
  if (type == DataLinkType::mstp) return kMstpMacLength;
  return type == DataLinkType::sc ? kScVmacLength : 0;
}

// The DADR is neither a broadcast nor a MAC of that kind of data link.
constexpr bool IsDlenWrongForNetworkType(DataLinkType type, size_t dlen) {
  return dlen != 0 && GetMacLength(type) != 0 && dlen != GetMacLength(type);
}

}  // namespace QVRBACnetStack
