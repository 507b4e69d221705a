#pragma once

#include <vector>

#include "stack/datalink/sc/FailedConnectionLog.h"
#include "stack/datalink/sc/connector/BACnetSCNodeSettings.h"
#include "stack/datalink/sc/connector/BACnetSCWebsocket.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
class BACnetNetworkParameters;
class BACnetNPDU;

// A node's side of its connection to a primary or a failover hub (Annex AB.5.2). It also holds what all of the node's
// roles share: the settings, the VMAC, the routers it has heard of and the log of failed connections.
class BACnetSCHubConnector : public BACnetSCNodeSettings {
 public:
  explicit BACnetSCHubConnector(BACnetDataLinkSC& link) : link_(&link) {}

  void ResetToDefaults();

  // The node

  const BACnetSCVmac& GetVmac() const { return vmac_; }
  // From the end of the UUID; random while there is none.
  void SetDefaultVmac();
  void OnUuidSet();
  uint8_t GetHelloCapabilities() const { return helloCapabilities_; }
  void SetHelloCapabilities(uint8_t capabilities) { helloCapabilities_ = capabilities; }
  FailedConnectionLog& GetFailedConnectionLog() { return failedConnections_; }
  const FailedConnectionLog& GetFailedConnectionLog() const { return failedConnections_; }

  // The hubs

  SCHubConnectorState GetHubConnectorState() const { return state_; }
  const BACnetSCWebsocket& GetPrimaryWebsocket() const { return primary_; }
  const BACnetSCWebsocket& GetFailoverWebsocket() const { return failover_; }
  // Null when it is neither hub's.
  BACnetSCWebsocket* FindWebsocket(std::string_view uri);
  // Whether it is either hub's URI, whatever the state of that connection.
  bool IsConnectedToUri(std::string_view uri) const { return primary_.HasUri(uri) || failover_.HasUri(uri); }
  bool IsAwaitingConnectAccept() const;
  // Null, and empty, without a hub connection.
  const BACnetSCWebsocket* GetConnectedWebsocket() const;
  std::string_view GetConnectedHubUri() const;
  bool FitsConnectedHubMaximums(size_t bvlcLength, size_t npduLength) const;

  // Routers

  // Notes which networks lie behind the node that sent this NPDU.
  void LearnRoutes(const BACnetNPDU& npdu, const BACnetNetworkParameters& parameters);
  std::optional<BACnetSCVmac> FindRouteVmac(uint16_t network) const;

 private:
  static constexpr size_t kMaxRoutes = 32;

  struct Route {
    uint16_t network;
    BACnetSCVmac router;
  };

  void AddRoute(uint16_t network, const BACnetSCVmac& router);

  BACnetDataLinkSC* link_;
  BACnetSCVmac vmac_{};
  bool isDefaultVmac_ = false;
  uint8_t helloCapabilities_ = 0;
  FailedConnectionLog failedConnections_;

  BACnetSCWebsocket primary_;
  BACnetSCWebsocket failover_;
  SCHubConnectorState state_ = SCHubConnectorState::noHubConnection;

  std::vector<Route> routes_;  // oldest first
};

}  // namespace QVRBACnetStack
