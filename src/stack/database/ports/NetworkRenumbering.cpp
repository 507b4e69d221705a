/*
 * Makes the pending network numbers of a set of ports active, and moves the matching networks in
 * the virtual and the physical router. The constructor records the changes, IsAdmissible tests
 * them without altering anything, and Commit carries them out. IsAdmissible has to be called
 * first, because Commit does not repeat the tests and only logs a step that fails. The changes
 * refer to the ports themselves, so the ports must outlive this object.
 */
#include "stack/database/ports/NetworkRenumbering.h"

#include <algorithm>

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/network/BACnetNetworkLayer.h"

namespace QVRBACnetStack {

NetworkRenumbering::NetworkRenumbering(BACnetDBDevice& device, SelectedPorts ports)
    : device_(device), stack_(device.GetInterface()) {
  for (const auto& [instance, port] : ports) {
    if (!port.HasPendingNetworkNumber()) continue;
    // Both numbers are recorded now because activation overwrites the old one. A port whose
    // pending number equals its active one is kept too: it moves no network, but its pending
    // number still has to be activated.
    Change change{instance, port, port.GetNetworkNumber(), port.GetEffectiveNetworkNumber()};
    // Decided before anything moves: afterwards the router no longer has `from` as a connected
    // network, and Commit still needs the answer in its second loop.
    change.movesRouterPort = stack_ && !port.IsVirtual() && change.from != change.to &&
                             stack_->GetNetworkLayer().GetPhysicalRouter().IsDirectlyConnectedNetwork(change.from);
    changes_.push_back(change);
  }
}

bool NetworkRenumbering::IsAdmissible(const BACnetStackCallbacks& callbacks) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::CollectAdmissiblePendingNetworkNumbers">;
  // Without changes no callback is needed, so its absence must not block an activation of other
  // values.
  if (changes_.empty()) return true;
  if (!callbacks.CallbackSetPropertyUInt) {
    return Here().Error(
        "CallbackSetPropertyUInt does not exist, unable to activate the pending network number changes");
  }
  // The checks below dereference stack_, so a device without one has to leave here.
  if (!stack_) return true;
  // Binds `this` to a member check, leaving the change as its argument. all_of stops at the first
  // refusal, so one reason is logged and not a whole list.
  const auto holdsForAll = [this](auto check) { return std::ranges::all_of(changes_, std::bind_front(check, this)); };
  return holdsForAll(&NetworkRenumbering::AdmitsVirtualPort) && holdsForAll(&NetworkRenumbering::AdmitsRouterPort) &&
         holdsForAll(&NetworkRenumbering::AvoidsRoutedNetworks);
}

bool NetworkRenumbering::IsVirtualNetwork(uint16_t network) const {
  return stack_->GetNetworkLayer().GetVirtualRouter().HasVirtualNetwork(network);
}

// Another change to the same number.
const NetworkRenumbering::Change* NetworkRenumbering::FindRival(const Change& change, bool virtualOnly) const {
  for (const Change& other : changes_) {
    // Compares addresses to skip the change itself, so `change` must be an element of changes_ and
    // not a copy.
    if (&other != &change && other.to == change.to && (!virtualOnly || other.port.IsVirtual())) return &other;
  }
  return nullptr;
}

bool NetworkRenumbering::AdmitsVirtualPort(const Change& change) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::CollectAdmissiblePendingNetworkNumbers">;
  // Only a virtual port whose old number is a known virtual network has something to move here.
  if (!change.port.IsVirtual() || change.from == change.to || !IsVirtualNetwork(change.from)) return true;
  // The target must be free before the move begins. Two virtual ports that swap 10 and 20 in one
  // activation are therefore refused, as 20 is still in use when 10 is to move there.
  if (IsVirtualNetwork(change.to)) {
    return Here().Error("networkPort %u: pending network number %u is already a virtual network", change.instance,
                        change.to);
  }
  if (const auto other = FindOtherPortUsingNetworkNumber(device_, change.to, change.instance)) {
    return Here().Error("networkPort %u: pending network number %u is the Network_Number of networkPort %u",
                        change.instance, change.to, *other);
  }
  const Change* rival = FindRival(change, true);
  return !rival || Here().Error("networkPorts %u and %u: both pending the virtual network number %u", change.instance,
                                rival->instance, change.to);
}

bool NetworkRenumbering::AdmitsRouterPort(const Change& change) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::CollectAdmissiblePendingNetworkNumbers">;
  // Implies a physical port, a stack and two different numbers, which the code below relies on.
  if (!change.movesRouterPort) return true;
  if (!stack_->GetNetworkLayer().GetPhysicalRouter().CanUpdatePortNetworkNumber(change.from, change.to)) {
    return Here().Error("networkPort %u: the router cannot move network %u to %u", change.instance, change.from,
                        change.to);
  }
  if (IsVirtualNetwork(change.to)) {
    return Here().Error("networkPort %u: pending network number %u is a virtual network", change.instance, change.to);
  }
  if (const Change* rival = FindRival(change, false)) {
    return Here().Error("networkPorts %u and %u: both pending the network number %u", change.instance, rival->instance,
                        change.to);
  }
  for (const auto [object, other] : device_.GetStates<BACnetStackNetworkPortBase>()) {
    // Compares active numbers. The port cannot match itself, since its own active number is still
    // `from`, which differs from `to`.
    if (other.GetNetworkNumber() != change.to) continue;
    return Here().Error("networkPort %u: pending network number %u is networkPort %u's network", change.instance,
                        change.to, object.GetInstance());
  }
  return true;
}

bool NetworkRenumbering::AvoidsRoutedNetworks(const Change& change) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::CollectAdmissiblePendingNetworkNumbers">;
  // Broader than AdmitsVirtualPort: it also covers a virtual port whose old number is not a
  // virtual network yet.
  if (!change.port.IsVirtual() || change.from == change.to) return true;
  const BACnetPhysicalRouter& router = stack_->GetNetworkLayer().GetPhysicalRouter();
  // The number must be neither directly connected to the router nor reachable through a known
  // route.
  if (!router.IsDirectlyConnectedNetwork(change.to) && !router.FindRoute(change.to)) return true;
  return Here().Error("networkPort %u: pending network number %u is a router port's network", change.instance,
                      change.to);
}

void NetworkRenumbering::Commit() const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ApplyPendingNetworkPortChanges">;
  for (const Change& change : changes_) {
    // The routers move first and the port's number follows. A failure in either is logged and the
    // loop goes on, so the other ports still get their numbers.
    if (stack_) MoveNetwork(change);
    if (!change.port.ActivatePendingNetworkNumber()) {
      Here().Error("networkPort %u: failed to activate the pending network number", change.instance);
    }
  }
  // Only now does every port send under its new number.
  for (const Change& change : changes_) {
    // Looks the messages up by the new number, which the router port has by now. A release inside
    // the first loop could send while later ports still had their old numbers.
    if (change.movesRouterPort) stack_->GetNetworkLayer().ReleaseHeldMessagesForNetwork(change.to);
  }
}

void NetworkRenumbering::MoveNetwork(const Change& change) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ApplyPendingNetworkPortChanges">;
  BACnetNetworkLayer& networkLayer = stack_->GetNetworkLayer();
  // The old number must still be known to the virtual router, so this is asked before the update.
  if (change.port.IsVirtual() && change.from != change.to && IsVirtualNetwork(change.from)) {
    if (networkLayer.GetVirtualRouter().UpdateVirtualNetworkNumber(change.from, change.to)) {
      // Done only after the virtual router has accepted the move, so that the two do not disagree
      // about the number.
      stack_->RenumberVirtualNetworkPorts(change.from, change.to);
    } else {
      Here().Error("networkPort %u: failed to move virtual network %u to %u", change.instance, change.from, change.to);
    }
  }
  // The update itself runs inside this condition, and only for a port that moves a router network.
  if (change.movesRouterPort && !networkLayer.GetPhysicalRouter().UpdatePortNetworkNumber(change.from, change.to)) {
    Here().Error("networkPort %u: failed to move router port network %u to %u", change.instance, change.from,
                 change.to);
  }
}

}  // namespace QVRBACnetStack
