#pragma once

#include "stack/enums/NetworkEnums.h"
#include "stack/objects/StateRoles.h"
#include "stack/objects/ports/NetworkPortParameters.h"
#include "stack/objects/ports/PendingPortValues.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/tables/BACnetRouterEntry.h"

namespace QVRBACnetStack {

// Whether a router answers Who-Is for the devices on a port's network, and how long it remembers them.
struct DeviceAddressProxySettings {
  static constexpr uint16_t kMaxTimeout = 300;  // seconds

  bool enable = false;
  uint16_t timeout = kMaxTimeout;
};

// What every Network Port has (clause 12.56), and the whole of an Ethernet or a virtual one. It stores and reports:
// the device (database/ports) checks writes, talks to the host and activates. A setter that refuses changes nothing.
class BACnetStackNetworkPortBase : public ObjectState, public ReliabilitySource {
 public:
  static constexpr ObjectType kObjectType = ObjectType::networkPort;
  static constexpr uint16_t kMaxNetworkNumber = 65534;
  static constexpr uint32_t kReferencePortNotSet = UINT32_MAX;

  // Stops at the first argument that it refuses, and leaves the later ones at their defaults.
  BACnetStackNetworkPortBase(NetworkType type, const NetworkPortParameters& parameters);

  // A read or write from outside. The device implements these two.
  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) final;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) final;
  void OnObjectRenumbered(BACnetDBDevice& device, BACnetObjectIdentifier from, BACnetObjectIdentifier to) override;

  // The properties that the state itself holds. A subclass passes on those that are not its own.
  virtual PropertyResult GetNetworkPortProperty(const PropertyRead& read) const;
  virtual PropertyResult SetNetworkPortProperty(const PropertyWrite& write);

  NetworkType GetNetworkType() const { return networkType_; }
  ProtocolLevel GetProtocolLevel() const { return protocolLevel_; }
  bool IsBacnetApplication() const { return protocolLevel_ == ProtocolLevel::bacnetApplication; }
  bool IsVirtual() const { return networkType_ == NetworkType::virtual_; }

  // The number in use; 0 for unknown, which also makes the quality unknown.
  uint16_t GetNetworkNumber() const { return networkNumber_; }
  bool SetNetworkNumber(uint16_t number);
  NetworkNumberQuality GetNetworkNumberQuality() const { return networkNumberQuality_; }
  bool SetNetworkNumberQuality(NetworkNumberQuality quality);
  // The number as it will be after activation.
  uint16_t GetEffectiveNetworkNumber() const { return pending_.networkNumber.value_or(networkNumber_); }

  bool IsRoutingTableSet() const { return routingTableSet_; }
  void SetRoutingTable(std::vector<BACnetRouterEntry> entries);
  bool IsFdRegistrationRenewalFailed() const { return fdRegistrationRenewalFailed_; }
  void SetFdRegistrationRenewalFailed(bool failed) { fdRegistrationRenewalFailed_ = failed; }
  Reliability GetOwnReliability(const ObjectContext& context) const final;
  // False, with the record as it was, when memory runs out for its copy.
  bool SetCommandValidationResult(const BACnetHealth& result);
  // What Command reads: the command that the host is still carrying out after its write was answered, or idle.
  NetworkPortCommand GetCommandInProgress() const { return commandInProgress_; }
  void SetCommandInProgress(NetworkPortCommand command) { commandInProgress_ = command; }

  // As written, and as in force. They differ only on a BACnet/SC port with pending changes.
  DeviceAddressProxySettings GetDeviceAddressProxy() const { return deviceAddressProxy_; }
  virtual DeviceAddressProxySettings GetActiveDeviceAddressProxy() const { return deviceAddressProxy_; }
  void SetDeviceAddressProxyEnable(bool enable) { deviceAddressProxy_.enable = enable; }
  bool SetDeviceAddressProxyTimeout(uint16_t seconds);

  // Pending changes

  bool HasPendingChanges() const { return !pending_.IsEmpty() || HasOwnPendingChanges(); }
  void DiscardPendingChanges();
  // The three setters below guard the values that have rules of their own.
  PendingPortValues& GetPending() { return pending_; }
  const PendingPortValues& GetPending() const { return pending_; }

  bool SetPendingNetworkNumber(uint16_t number);
  // Refuses a value that could not travel in one APDU; false, with the store as it was, also when memory runs out.
  bool SetPendingHostNPort(PropertyId property, const BACnetHostNPort& value);
  bool SetPendingBbmdBroadcastDistributionTable(PendingBroadcastDistributionTable table);

  bool HasPendingNetworkNumber() const { return pending_.networkNumber.has_value(); }
  // False when none is pending.
  bool ActivatePendingNetworkNumber();

 protected:
  // Every value that the port has stored since it was made to its default: the routing table, the renewal failure,
  // Command_Validation_Result and Command, the device-address proxy (off, 300 s) and the pending values. What it was
  // made as (type, level, reference port) stays, and so does the network number in force with its quality, which the
  // routing of the device follows.
  void ResetStoredValues();
  // For the pending values that a subclass keeps itself.
  virtual bool HasOwnPendingChanges() const { return false; }
  virtual void DiscardOwnPendingChanges() {}

 private:
  // The steps of construction, which report as the constructor.
  bool SetNetworkType(NetworkType type, const LogSite& site);
  bool SetProtocolLevel(ProtocolLevel level, const LogSite& site);
  bool SetReferencePort(uint32_t instance, const LogSite& site);
  NetworkNumberQuality GetEffectiveNetworkNumberQuality() const;

  NetworkType networkType_ = NetworkType::ethernet;
  ProtocolLevel protocolLevel_ = ProtocolLevel::physical;
  uint32_t referencePort_ = kReferencePortNotSet;
  uint16_t networkNumber_ = 0;
  NetworkNumberQuality networkNumberQuality_ = NetworkNumberQuality::unknown;
  std::vector<BACnetRouterEntry> routingTable_;
  bool routingTableSet_ = false;
  bool fdRegistrationRenewalFailed_ = false;
  BACnetHealth commandValidationResult_;
  NetworkPortCommand commandInProgress_ = NetworkPortCommand::idle;
  DeviceAddressProxySettings deviceAddressProxy_;
  PendingPortValues pending_;
};

}  // namespace QVRBACnetStack
