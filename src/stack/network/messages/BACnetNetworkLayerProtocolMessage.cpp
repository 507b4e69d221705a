/*
 * Turns the type octet of a network-layer message into an empty message object of the matching
 * class, ready for its Decode. Standard types are matched first, then the proprietary range, and
 * whatever is left is logged and answered with null. The status goes back beside the pointer, so
 * that a caller can tell a type without a class from exhausted memory.
 */
#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"

#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/FreeFormMessages.h"
#include "stack/network/messages/NetworkListMessages.h"
#include "stack/network/messages/RoutingTableMessages.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetNetworkLayerProtocolMessage> BACnetNetworkLayerProtocolMessage::Factory(NetworkMessageType type,
                                                                                              FactoryStatus& status) {
  // Set before the switch, so that a null returned with this status means that memory ran out.
  status = FactoryStatus::standard;
  switch (type) {
    using enum NetworkMessageType;
    // clang-format off
    case whoIsRouterToNetwork:          return TryMake<BACnetWhoIsRouterToNetwork>();
    case iAmRouterToNetwork:            return TryMake<BACnetIAmRouterToNetwork>();
    case iCouldBeRouterToNetwork:       return TryMake<BACnetICouldBeRouterToNetwork>();
    case rejectMessageToNetwork:        return TryMake<BACnetRejectMessageToNetwork>();
    case routerBusyToNetwork:           return TryMake<BACnetRouterBusyToNetwork>();
    case routerAvailableToNetwork:      return TryMake<BACnetRouterAvailableToNetwork>();
    case initializeRoutingTable:        return TryMake<BACnetInitializeRoutingTable>();
    case initializeRoutingTableAck:     return TryMake<BACnetInitializeRoutingTableAck>();
    case establishConnectionToNetwork:  return TryMake<BACnetEstablishConnectionToNetwork>();
    case disconnectConnectionToNetwork: return TryMake<BACnetDisconnectConnectionToNetwork>();
    case whatIsNetworkNumber:           return TryMake<BACnetWhatIsNetworkNumber>();
    case networkNumberIs:               return TryMake<BACnetNetworkNumberIs>();
    default:                            break;
      // clang-format on
  }
  // One class serves all 128 types from 0x80 to 0xFF. It is made without the type, so the exact
  // octet is not passed on here.
  if (type >= NetworkMessageType::firstProprietary) {
    status = FactoryStatus::proprietary;
    return TryMake<BACnetNetworkLayerVendorProprietaryMessage>();
  }

  status = FactoryStatus::unknown;
  // The cases above took 0x00 to 0x09, 0x12 and 0x13, so what is still below 0x12 is 0x0A to 0x11.
  // Type 0x0C, for example, ends here, and 0x20 falls through to the line for reserved types.
  if (type < NetworkMessageType::whatIsNetworkNumber) {
    return Log().Error(
        "Network layer message type=[%u] was removed from the standard (135-2024 cl. 6.2.4); treating it as unknown",
        static_cast<unsigned>(type));
  }
  return Log().Error(
      "PANIC - BACnetNetworkLayerMessageType 0x14-0x7F is reserved for use by ASHRAE, failed to create message of "
      "type=[%u]",
      static_cast<unsigned>(type));
}

}  // namespace QVRBACnetStack
