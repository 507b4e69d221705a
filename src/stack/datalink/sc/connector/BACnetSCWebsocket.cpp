#include "stack/datalink/sc/connector/BACnetSCWebsocket.h"

#include "stack/datalink/sc/messages/NodeMessages.h"
#include "stack/encoding/Allocation.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

bool BACnetSCWebsocket::SetWebsocketUri(std::string_view text) {
  if (text.empty()) return Log().Error("WebsocketUri is an empty string");
  if (!BACnetSCCommon::HasWssScheme(text)) return Log().Error("WebsocketUri must use the wss scheme");
  if (text.size() > BACNET_SC_MAX_URI_LENGTH) {
    return Log().Error("WebsocketUri length=[%zu] exceeds BACNET_SC_MAX_URI_LENGTH=[%u]", text.size(),
                       BACNET_SC_MAX_URI_LENGTH);
  }
  if (!TryAllocate([&] { uri = text; })) return Log().Error("Out of memory storing the websocketUri");
  return true;
}

void BACnetSCWebsocket::SetConnectionProperties(const SCNodeDescription& acceptingPeer) {
  peer = acceptingPeer;
  connection.connectRequest = BACnetSCConnectRequestStatus::accepted;
}

void BACnetSCWebsocket::SetConnectRequestRefused(ErrorCode reason) {
  using enum BACnetSCConnectRequestStatus;
  connection.connectRequest = reason == ErrorCode::nodeDuplicateVmac ? refusedAsDuplicateVmac : refused;
}

void BACnetSCWebsocket::SetAdvertisedPeerStatus(const BACnetSCAdvertisement& advertisement) {
  peerHubConnectionStatus = advertisement.GetHubConnectionStatus();
  peerAcceptsDirectConnections = advertisement.GetAcceptDirectConnections();
  peer.maximums = advertisement.GetMaximumLengths();
}

void BACnetSCWebsocket::CountFailedAttempt() {
  if (failedAttempts < UINT8_MAX) ++failedAttempts;
}

}  // namespace QVRBACnetStack
