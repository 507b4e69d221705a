#pragma once

#include <vector>

#include "stack/database/ports/SelectedPorts.h"

namespace QVRBACnetStack {

class BACnetInterface;

// The pending network numbers of one activation, and the networks of the two routers that must move with them.
class NetworkRenumbering {
 public:
  NetworkRenumbering(BACnetDBDevice& device, SelectedPorts ports);

  // False, with a log line, when the host could not be told, or two networks would share a number.
  bool IsAdmissible(const BACnetStackCallbacks& callbacks) const;
  // Moves the networks, and makes the numbers active.
  void Commit() const;

 private:
  struct Change {
    uint32_t instance;
    BACnetStackNetworkPortBase& port;
    uint16_t from;
    uint16_t to;
    bool movesRouterPort = false;
  };

  bool IsVirtualNetwork(uint16_t network) const;
  const Change* FindRival(const Change& change, bool virtualOnly) const;
  bool AdmitsVirtualPort(const Change& change) const;
  bool AdmitsRouterPort(const Change& change) const;
  bool AvoidsRoutedNetworks(const Change& change) const;
  void MoveNetwork(const Change& change) const;

  BACnetDBDevice& device_;
  BACnetInterface* stack_;  // null for a device that stands alone, which has no routers
  std::vector<Change> changes_;
};

}  // namespace QVRBACnetStack
