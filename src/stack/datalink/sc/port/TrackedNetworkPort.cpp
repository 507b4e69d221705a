/*
 * Keeps a data link and the Network Port object that represents it in step. Commands and activated
 * settings go from port to link, while the link's configuration and status go back through Sync.
 * Hub settings are copied in neither direction while the port has changes pending. The settings
 * and status revision last written are remembered, so that an unchanged link is not written again
 * and a port's fresh changes are not overwritten. Lists of connections are built when the port
 * asks for them, through the callback that Attach installs.
 */
#include "stack/datalink/sc/port/TrackedNetworkPort.h"

#include <optional>

#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/port/StatusValues.h"
#include "stack/encoding/Allocation.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

using SettingsView = TrackedNetworkPort::Settings<std::string_view>;

// The result views the port's URIs and must not outlive them. Both overloads must list the values
// in the same order, since the comparison goes by position; the minimum reconnect time is
// therefore paired with the connector's GetWebSocketReconnectTimeout().
SettingsView SettingsOf(const SCPortConfiguration& port) {
  return {port.maxBvlcLength,      port.maxNpduLength,         port.primaryHubUri,
          port.failoverHubUri,     port.minimumReconnectTime,  port.maximumReconnectTime,
          port.connectWaitTimeout, port.disconnectWaitTimeout, port.heartbeatTimeout};
}

SettingsView SettingsOf(const BACnetSCHubConnector& connector) {
  return {connector.GetMaximumLengths().bvlc,
          connector.GetMaximumLengths().npdu,
          connector.GetPrimaryWebsocket().uri,
          connector.GetFailoverWebsocket().uri,
          connector.GetWebSocketReconnectTimeout(),
          connector.GetMaximumReconnectTimeout(),
          connector.GetConnectTimeout(),
          connector.GetDisconnectTimeout(),
          connector.GetHeartbeatTimeout()};
}

bool CopySettings(const SCPortConfiguration& port, BACnetSCHubConnector& connector) {
  // An empty URI means that no hub is configured, so it clears the hub instead of going through
  // the URI setter.
  if (port.primaryHubUri.empty()) {
    connector.ClearPrimaryHub();
  } else if (!connector.SetPrimaryHubWebsocketUri(port.primaryHubUri)) {
    return false;
  }
  if (port.failoverHubUri.empty()) {
    connector.ClearFailoverHub();
  } else if (!connector.SetFailoverHubWebsocketUri(port.failoverHubUri)) {
    return false;
  }
  // Stops at the first value that the connector refuses; those set before it stay set.
  return connector.SetMaximumBVLCLength(port.maxBvlcLength) && connector.SetMaximumNPDULength(port.maxNpduLength) &&
         connector.SetConnectTimeout(port.connectWaitTimeout) &&
         connector.SetDisconnectTimeout(port.disconnectWaitTimeout) &&
         connector.SetWebSocketReconnectTimeout(port.minimumReconnectTime) &&
         connector.SetMaximumReconnectTimeout(port.maximumReconnectTime) &&
         connector.SetHeartbeatTimeout(port.heartbeatTimeout);
}

bool CopySettings(const BACnetSCHubConnector& connector, BACnetStackNetworkPortSC& port) {
  // The reverse direction, likewise stopping at the first failure, so a false answer can leave the
  // port partly written.
  return port.SetSCMaxBVLCLengthAccepted(connector.GetMaximumLengths().bvlc) &&
         port.SetSCMaxNPDULengthAccepted(connector.GetMaximumLengths().npdu) &&
         port.SetSCPrimaryHubUri(connector.GetPrimaryWebsocket().uri) &&
         port.SetSCFailoverHubUri(connector.GetFailoverWebsocket().uri) &&
         port.SetSCMinimumReconnectTime(connector.GetWebSocketReconnectTimeout()) &&
         port.SetSCMaximumReconnectTime(connector.GetMaximumReconnectTimeout()) &&
         port.SetSCConnectWaitTimeout(connector.GetConnectTimeout()) &&
         port.SetSCDisconnectWaitTimeout(connector.GetDisconnectTimeout()) &&
         port.SetSCHeartbeatTimeout(connector.GetHeartbeatTimeout());
}

std::string BindingOf(const AcceptRole& role) {
  std::string binding;
  // A disabled role gives an empty binding even when it has URIs. Two URIs a and b of an enabled
  // one give "a,b".
  if (!role.IsEnabled()) return binding;
  for (const std::string& uri : role.GetUris()) binding += (binding.empty() ? "" : ",") + uri;
  return binding;
}

BACnetObjectIdentifier PortObjectOf(const BACnetDataLinkSC& link) {
  return {ObjectType::networkPort, link.GetNetworkPortInstance()};
}

// Only making a property present can fail for want of memory. A property that its type enables for every object stays
// present, as the device's line says.
bool SetPresent(BACnetDBDevice& device, BACnetObjectIdentifier port, PropertyId property, bool present) {
  if (device.IsPropertyEnabled(port, property) == present) return true;
  return device.SetPropertyEnabled(port, property, present) || !present;
}

void MarkFailed(SCConnectionRecord& record, const BACnetDateTime& time) {
  // Read before the state is overwritten, because it decides both results: a connection that was
  // up gets a disconnect time, and one that never came up gets the time of the attempt.
  const bool wasConnected = record.state == SCConnectionState::connected;
  record.state = wasConnected ? SCConnectionState::disconnectedWithErrors : SCConnectionState::failedToConnect;
  (wasConnected ? record.disconnectTime : record.connectTime) = time;
}

}  // namespace

BACnetDBDevice* TrackedNetworkPort::FindTrackedDevice(const LogSite& site) const {
  // Callers have already found the link claimed, so a missing device is an error here and not
  // merely a link without a port.
  BACnetDBDevice* device = link_->FindClaimingDevice();
  if (!device) return site.Error("tracked BACnet/SC device does not exist");
  return device;
}

BACnetStackNetworkPortSC* TrackedNetworkPort::FindPort(const BACnetDBDevice& device) const {
  return device.FindState<Port>(link_->GetNetworkPortInstance());
}

// From the port to the link

bool TrackedNetworkPort::HandleTrackedBACnetSCNetworkPortCommands() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::HandleTrackedBACnetSCNetworkPortCommands">;
  // A link that no device has claimed has no port to serve, which counts as success.
  if (!link_->IsClaimed()) return true;
  const BACnetDBDevice* device = FindTrackedDevice(Here());
  if (!device) return false;
  Port* port = FindPort(*device);
  if (!port) return true;

  // A port restart takes precedence: when it is pending, a restart of device discovery is not
  // looked at in this call. The restart also drops the record of failed requests.
  if (port->TakeRestartPortPending()) {
    link_->StopAllConnections();
    link_->GetHubConnector().GetFailedConnectionLog().ClearFailedConnectionRequests();
  } else if (port->TakeRestartDeviceDiscoveryPending()) {
    port->SetSCDiscoveredDevices({});
  }
  return true;
}

bool TrackedNetworkPort::ApplyTrackedBACnetSCNetworkPortConfiguration() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::ApplyTrackedBACnetSCNetworkPortConfiguration">;
  if (!link_->IsClaimed()) return true;
  const BACnetDBDevice* device = FindTrackedDevice(Here());
  if (!device) return false;
  const Port* port = FindPort(*device);
  BACnetSCHubConnector& connector = link_->GetHubConnector();
  // Nothing is done while changes await activation, or when the link already holds the port's
  // settings. The comparison keeps an idle loop from setting the connector again.
  if (!port || port->GetChangesPending() || SettingsOf(port->GetConfiguration()) == SettingsOf(connector)) return true;

  // A copy, since the host may report a closed connection, and so have the port written, before we are through.
  std::optional<SCPortConfiguration> configuration;
  if (!TryAllocate([&] { configuration.emplace(port->GetConfiguration()); })) {
    return Here().Error("Out of memory applying the port's configuration; it is tried again in the next loop");
  }
  const bool applied = CopySettings(*configuration, connector);
  // Forgotten even when the connector refused a value. The next WriteConfiguration then copies the
  // link's actual settings to the port, so a refused or half-applied configuration does not remain
  // on show.
  writtenSettings_.reset();
  return applied;
}

void TrackedNetworkPort::TakeOverDirectConnectEnables(const Port& port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SyncTrackedBACnetSCNetworkPort">;
  // Taken from the active configuration, so an enable that is written but not yet activated has no
  // effect on the link.
  const bool initiate = port.GetActiveConfiguration().directConnectInitiateEnable;
  const bool accept = port.GetActiveConfiguration().directConnectAcceptEnable;
  if (initiate == link_->IsDirectConnectInitiateEnabled() && accept == link_->GetDirectConnectAcceptRole().IsEnabled())
    return;
  if (link_->SetDirectConnectConfig(initiate, accept)) return;
  Here().Error(
      "Failed to propagate the activated SC_Direct_Connect_Initiate/Accept_Enable into the data link configuration - "
      "the property will report this data link's unchanged configuration");
}

// From the link to the port

bool TrackedNetworkPort::SyncTrackedBACnetSCNetworkPort() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SyncTrackedBACnetSCNetworkPort">;
  bool isSynced = false;
  // Catches lack of memory from anywhere inside Sync. TryAllocate's answer tells whether memory
  // sufficed, and isSynced carries Sync's own verdict, so a failure that Sync has already logged
  // is not reported as lack of memory.
  if (TryAllocate([&] { isSynced = Sync(); })) return isSynced;
  return Here().Error("Out of memory");
}

bool TrackedNetworkPort::Sync() {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SyncTrackedBACnetSCNetworkPort">;
  if (!link_->IsClaimed()) return true;
  BACnetDBDevice* device = FindTrackedDevice(Here());
  if (!device) return false;
  Port* port = FindPort(*device);
  if (!port) {
    // FindPort also finds nothing when the object exists but is of another type. Such a port is
    // left alone and counts as synced; only a missing object is an error.
    return device->FindState(PortObjectOf(*link_)) || Here().Error("tracked BACnet/SC Network Port does not exist");
  }

  // A port without a list source has not been seen before. Attaching forgets what was last
  // written, so that the steps below fill it completely.
  if (!port->HasListSource() && !Attach(*port)) return false;
  if (port->IsHealthTimestampUnspecified()) port->SetHealthTimestampIfUnspecified(link_->GetLocalTime());
  // Must come before WriteConfiguration, which writes the link's enables to the port and would
  // otherwise overwrite the newly activated ones before the link had taken them.
  if (port->TakeDirectConnectEnableChanged()) TakeOverDirectConnectEnables(*port);
  if (!port->GetChangesPending() && !WriteConfiguration(*port)) return false;
  // Checked on each sync, even when the status revision has not moved.
  if (IsVirtualRoutingTableStale(*device) && !WriteRoutingTable(*device, *port)) return false;

  // Read before the status is written. If the link changes meanwhile, the stored revision is
  // already behind and the next sync writes again. It is stored only after success, so a failed
  // write is repeated too.
  const uint64_t revision = link_->GetStatusRevision();
  if (writtenRevision_ == revision) return true;
  if (!WriteStatus(*device, *port)) return false;
  writtenRevision_ = revision;
  return true;
}

bool TrackedNetworkPort::Attach(Port& port) {
  writtenSettings_.reset();
  writtenRevision_.reset();
  // The hub function's list, which may hold thousands of peers, changes only with the connection revision: it is
  // built again only after that has moved, and the port keeps what it encodes to until then.
  return port.SetListSource(
      [&link = *link_, &port, builtRevision = std::optional<uint64_t>()](PropertyId list) mutable {
        // The callback holds references to the link and the port, so both must outlive its use.
        // Properties other than these three are ignored.
        if (list == PropertyId::scHubFunctionConnectionStatus) {
          const uint64_t revision = link.GetConnectionRevision();
          // The built revision lives in the callback itself and starts empty, so the first request
          // builds the list.
          if (builtRevision == revision) return;
          port.SetSCHubFunctionConnectionStatus(BuildHubFunctionConnectionStatusList(link));
          // Noted after the list is in place; if building it runs out of memory, the next request
          // tries again.
          builtRevision = revision;
        } else if (list == PropertyId::scDirectConnectConnectionStatus) {
          // This list and the failed requests are built on each request, without a revision check.
          port.SetSCDirectConnectConnectionStatus(BuildDirectConnectionStatusList(link));
        } else if (list == PropertyId::scFailedConnectionRequests) {
          port.SetSCFailedConnectionRequests(BuildFailedConnectionRequestList(link));
        }
      });
}

bool TrackedNetworkPort::WriteConfiguration(Port& port) {
  // Written on each call, since the remembered settings do not include the two enables.
  port.SetSCDirectConnectInitiateEnable(link_->IsDirectConnectInitiateEnabled());
  port.SetSCDirectConnectAcceptEnable(link_->GetDirectConnectAcceptRole().IsEnabled());

  // Only what is news: the port may hold changes that were just activated, and that the link is yet to apply.
  const BACnetSCHubConnector& connector = link_->GetHubConnector();
  // Suppose the link and the remembered copy both hold a heartbeat timeout of 30, and the port has
  // just activated 60. The link has no news, so the 60 stays until the link applies it. Comparing
  // with the port instead would put the 30 back.
  if (writtenSettings_ && *writtenSettings_ == SettingsOf(connector)) return true;
  // A copy that stops half-way, when memory runs out, is made whole by the next, whatever the link then holds.
  writtenSettings_.reset();
  if (!CopySettings(connector, port)) return false;
  // Comes after the last setting, so the active copy does not take up a half-written
  // configuration.
  port.SyncActiveCopy();
  writtenSettings_.emplace(SettingsOf(connector));
  return true;
}

bool TrackedNetworkPort::WriteStatus(BACnetDBDevice& device, Port& port) {
  const BACnetSCHubConnector& connector = link_->GetHubConnector();
  const AcceptRole& hubFunction = link_->GetHubFunctionRole();
  const AcceptRole& directAccept = link_->GetDirectConnectAcceptRole();
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SyncTrackedBACnetSCNetworkPort">;
  // From here on, any false answer leaves the remaining values as they were. Sync then keeps the
  // old revision, and the next sync goes through all of them again.
  if (!port.SetSCMacAddress(link_->GetVmac())) return false;
  if (!UpdatePropertyPresence(device)) return Here().Error("Out of memory");
  if (!WriteRoutingTable(device, port)) return false;

  port.SetSCHubFunctionEnable(hubFunction.IsEnabled());
  if (!port.SetSCHubFunctionAcceptUris(hubFunction.GetUris())) return false;
  if (!port.SetSCHubFunctionBinding(BindingOf(hubFunction))) return false;
  if (!port.SetSCDirectConnectAcceptUris(directAccept.GetUris())) return false;
  if (!port.SetSCDirectConnectBinding(BindingOf(directAccept))) return false;

  // The update takes the connector's last error away, but primary_ keeps the outcome in its
  // record. If the write below fails, the repeated one can still show it.
  UpdateHubConnectionStatus(primary_, connector.GetPrimaryWebsocket());
  if (!port.SetSCPrimaryHubConnectionStatus(ToHubConnection(primary_.record))) return false;
  UpdateHubConnectionStatus(failover_, connector.GetFailoverWebsocket());
  if (!port.SetSCFailoverHubConnectionStatus(ToHubConnection(failover_.record))) return false;
  return port.SetSCHubConnectorState(connector.GetHubConnectorState());
}

bool TrackedNetworkPort::UpdatePropertyPresence(BACnetDBDevice& device) const {
  using enum PropertyId;
  bool isWhole = true;
  const auto presentWhen = [&](bool present, std::initializer_list<PropertyId> properties) {
    // Goes on after a failure, so one property that cannot be added does not hold back the others;
    // the answer is false if any failed.
    for (const PropertyId property : properties) isWhole &= SetPresent(device, PortObjectOf(*link_), property, present);
  };
  const bool initiates = link_->IsDirectConnectInitiateConfigured();
  const bool accepts = link_->GetDirectConnectAcceptRole().IsConfigured();
  // Depends on the role being configured, not enabled, so a disabled hub function still shows its
  // properties, among them the enable that reads false.
  presentWhen(link_->GetHubFunctionRole().IsConfigured(),
              {scHubFunctionEnable, scHubFunctionAcceptUris, scHubFunctionBinding, scHubFunctionConnectionStatus});
  presentWhen(initiates, {scDirectConnectInitiateEnable});
  presentWhen(accepts, {scDirectConnectAcceptEnable, scDirectConnectAcceptUris, scDirectConnectBinding});
  // Both directions share this list, so it stays while either is configured.
  presentWhen(initiates || accepts, {scDirectConnectConnectionStatus});
  presentWhen(true, {scFailedConnectionRequests, scPrimaryHubConnectionStatus});
  // Follows the URI: clearing the failover hub takes its status away as well.
  presentWhen(!link_->GetHubConnector().GetFailoverWebsocket().uri.empty(), {scFailoverHubConnectionStatus});
  return isWhole;
}

// The status of a hub connection

TrackedNetworkPort::DerivedState TrackedNetworkPort::DeriveState(const BACnetSCWebsocket& hub) {
  using enum BACnetSCConnectRequestStatus;
  const BACnetSCWebsocketStatus status = hub.connection.status;
  const BACnetSCConnectRequestStatus request = hub.connection.connectRequest;
  // An open websocket is not enough. Until the connect request is accepted the hub counts as not
  // connected, and a refusal counts as failed even if the socket is still open.
  if (status == BACnetSCWebsocketStatus::connected && request == accepted) return DerivedState::connected;
  const bool hasFailed =
      status == BACnetSCWebsocketStatus::closedWithError || request == refused || request == refusedAsDuplicateVmac;
  return hasFailed ? DerivedState::failed : DerivedState::notConnected;
}

void TrackedNetworkPort::UpdateHubConnectionStatus(HubStatus& status, const BACnetSCWebsocket& hub) {
  SCConnectionRecord& record = status.record;
  const DerivedState derived = DeriveState(hub);

  // Most failures have come and gone within one step of the connector, and have left only this behind.
  auto failure = link_->GetHubConnector().TakeLastConnectionError(hub);
  if (failure) {
    // Uses the time of the failure itself, which may lie well before this sync. If the hub already
    // counted as failed, the record keeps the time it has.
    if (status.lastDerived != DerivedState::failed) MarkFailed(record, link_->ToLocalTime(failure->time));
    status.lastDerived = derived == DerivedState::connected ? DerivedState::connected : DerivedState::failed;
  }

  // Stores the new state and compares the old one in a single step. A state that lasts over
  // several syncs enters this block once, so its timestamp marks the start and does not move.
  if (std::exchange(status.lastDerived, derived) != derived) {
    if (derived == DerivedState::connected) {
      record.state = SCConnectionState::connected;
      record.connectTime = link_->GetLocalTime();
      record.error.reset();
    } else if (derived == DerivedState::failed) {
      MarkFailed(record, link_->GetLocalTime());
    } else if (record.state == SCConnectionState::connected) {
      record.End(link_->GetLocalTime(), std::nullopt);
    }
  }

  // An error is filled in only for a record in an error state.
  if (!BACnetSCConnectionStatus::IsErrorConnectionState(record.state)) return;
  if (failure) {
    // The connector's own report is preferred to one derived from the socket's error code.
    record.error = std::move(failure->error);
  } else if (hub.connection.status == BACnetSCWebsocketStatus::closedWithError) {
    record.error = SCConnectionError::OfWebsocket(hub.connection.errorCode);
    // Replaces the details for an attempt that never succeeded; a connection that dropped keeps
    // those made from the error code.
    if (record.state == SCConnectionState::failedToConnect) record.error->details = "websocket connect error";
  }
}

// Routing_Table. The tick keeps that of a physical router up to date; it knows nothing of virtual networks, and takes
// the property away again whenever it publishes for a node that does not route.

bool TrackedNetworkPort::IsVirtualRoutingTableStale(const BACnetDBDevice& device) const {
  const BACnetNetworkLayer& network = link_->GetNetworkLayer();
  // With physical routing the table is kept elsewhere, and without a virtual router there is none
  // to keep.
  if (!network.IsVirtualRouterEnabled() || network.IsRouting()) return false;
  // Stale when the number of networks has changed, say from 2 to 3, or when the property has been
  // taken away since the last write.
  return network.GetVirtualNetworks().size() != writtenVirtualNetworkCount_ ||
         !device.IsPropertyEnabled(PortObjectOf(*link_), PropertyId::routingTable);
}

// False when memory runs out, with the port's Routing_Table as it was, so that the next sync writes it again.
bool TrackedNetworkPort::WriteRoutingTable(BACnetDBDevice& device, Port& port) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkSC::SyncTrackedBACnetSCNetworkPort">;
  const BACnetNetworkLayer& network = link_->GetNetworkLayer();
  // Collected in a local list first, so running out of memory here happens before the port is
  // touched.
  std::vector<BACnetRouterEntry> entries;
  if (network.IsRouting()) {
    network.GetPhysicalRouter().GetRoutingTableEntries(port.GetNetworkNumber(), entries);
  } else {
    // Each virtual network gives one entry, marked available; the devices on it play no part.
    for (const auto& [number, devices] : network.GetVirtualNetworks()) {
      entries.emplace_back().SetRouterEntry(number, {}, BACnetRouterEntry::Status::available);
    }
  }
  // A virtual router without any networks still has the property, with an empty table. When
  // neither kind of routing is on, the property is taken away.
  if (!SetPresent(device, PortObjectOf(*link_), PropertyId::routingTable,
                  network.IsRouting() || network.IsVirtualRouterEnabled())) {
    return Here().Error("Out of memory");
  }
  writtenVirtualNetworkCount_ = network.GetVirtualNetworks().size();
  port.SetRoutingTable(std::move(entries));
  return true;
}

}  // namespace QVRBACnetStack
