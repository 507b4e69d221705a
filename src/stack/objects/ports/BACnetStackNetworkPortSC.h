#pragma once

#include <functional>
#include <string>
#include <utility>

#include "stack/encoding/Allocation.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/objects/ports/PortAnswers.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"

namespace QVRBACnetStack {

// The File objects that hold a BACnet/SC port's certificates.
struct SCCertificateReferences {
  static constexpr size_t kIssuerCount = 2;

  std::optional<BACnetObjectIdentifier> operationalCertificate;
  std::optional<BACnetObjectIdentifier> certificateSigningRequest;
  std::vector<BACnetObjectIdentifier> issuerCertificates;

  // As the operational certificate or as an issuer's.
  bool NamesCertificate(uint32_t fileInstance) const;
};

// What may be written to a BACnet/SC port. Times are in seconds.
struct SCPortConfiguration {
  SCCertificateReferences files;
  uint16_t maxBvlcLength = 6144;
  uint16_t maxNpduLength = 1497;
  std::string primaryHubUri;
  std::string failoverHubUri;
  uint16_t minimumReconnectTime = 10;
  uint16_t maximumReconnectTime = 600;
  uint16_t connectWaitTimeout = 10;
  uint16_t disconnectWaitTimeout = 10;
  uint16_t heartbeatTimeout = 300;
  bool directConnectInitiateEnable = false;
  bool directConnectAcceptEnable = false;
};

// A BACnet/SC port. Reads and writes go to the written copy of its configuration; while changes are pending, the
// active copy holds the values in force. The data link mirrors its live state here, and takes its commands from here.
class BACnetStackNetworkPortSC final : public BACnetStackNetworkPortBase {
 public:
  explicit BACnetStackNetworkPortSC(const NetworkPortParameters& parameters);

  // Both copies of the configuration at their defaults, no certificate File, every mirror of the data link empty or
  // reset, every flag clear, and Current_Health evaluated anew with no time.
  void SetDefaults();
  // SetDefaults, and the base's stored values to theirs.
  void Reset();

  PropertyResult GetNetworkPortProperty(const PropertyRead& read) const override;
  DeviceAddressProxySettings GetActiveDeviceAddressProxy() const override;

  // The written copy. To change it on behalf of a client, call BeginPendingChanges first.

  const SCPortConfiguration& GetConfiguration() const { return written_; }
  bool SetSCMaxBVLCLengthAccepted(uint16_t length);
  bool SetSCMaxNPDULengthAccepted(uint16_t length);
  bool SetSCConnectWaitTimeout(uint16_t seconds);
  bool SetSCDisconnectWaitTimeout(uint16_t seconds);
  bool SetSCHeartbeatTimeout(uint16_t seconds);
  bool SetSCMinimumReconnectTime(uint16_t seconds);
  bool SetSCMaximumReconnectTime(uint16_t seconds);
  // Empty for none.
  bool SetSCPrimaryHubUri(std::string_view uri);
  bool SetSCFailoverHubUri(std::string_view uri);
  void SetSCDirectConnectInitiateEnable(bool enable) { written_.directConnectInitiateEnable = enable; }
  void SetSCDirectConnectAcceptEnable(bool enable) { written_.directConnectAcceptEnable = enable; }
  // Nothing clears the reference.
  void SetOperationalCertificateFile(std::optional<BACnetObjectIdentifier> file);
  void SetCertificateSigningRequestFile(std::optional<BACnetObjectIdentifier> file);
  // At most two, and those different; false, and the list as it was, also when memory runs out.
  bool SetIssuerCertificateFiles(std::span<const BACnetObjectIdentifier> files);
  static bool AreValidIssuerCertificateFiles(std::span<const BACnetObjectIdentifier> files);
  // Files whose issuers have passed that test.
  void SetCertificateFiles(SCCertificateReferences files) { written_.files = std::move(files); }

  // Pending changes of that copy; HasPendingChanges also counts those of the base.

  bool GetChangesPending() const { return changesPending_; }
  const SCPortConfiguration& GetActiveConfiguration() const { return active_; }
  // False, with nothing changed, when memory runs out; the caller tells of it.
  bool BeginPendingChanges();
  // Takes back the written copy alone; when memory runs out the changes stay pending. The base's operation of this name
  // takes back every pending change.
  void DiscardPendingChanges();
  // Also evaluates Current_Health; when that fails, or memory runs out, the changes stay pending.
  bool ActivatePendingChanges(const BACnetDateTime& now);
  // For the data link, once it has put its own lengths, URIs and times into the written copy.
  void SyncActiveCopy();

  bool HasCertificateConfigurationChanged() const;
  bool IsCertificateFileReferenced(uint32_t fileInstance, bool inWrittenCopy, bool inActiveCopy) const;
  // The File's content was written: changes are now pending. False when the written copy does not name it, or when
  // memory runs out, which leaves the change marked for the next pending changes.
  bool MarkCertificateFileChanged(uint32_t fileInstance);

  // Requests to the data link, which takes each once.

  void MarkRestartPortPending() { restartPortPending_ = true; }
  void MarkRestartDeviceDiscoveryPending() { restartDeviceDiscoveryPending_ = true; }
  bool TakeRestartPortPending() { return std::exchange(restartPortPending_, false); }
  bool TakeRestartDeviceDiscoveryPending() { return std::exchange(restartDeviceDiscoveryPending_, false); }
  bool TakeDirectConnectEnableChanged() { return std::exchange(directConnectEnableChanged_, false); }

  // The mirror of the data link

  // Its lists change with every peer that comes or goes, and are seldom read. So the link does not set them as they
  // change, but when it is told, through this, which property is about to be read.
  using ListSource = std::function<void(PropertyId)>;
  // False, with the source as it was, when memory runs out for it: the source is made here, where that is answered,
  // and not while the call is made.
  template <class Source>
  bool SetListSource(Source&& source) {
    return TryAllocate([&] { listSource_ = std::forward<Source>(source); }) ||
           Log().Error("Out of memory keeping the list source");
  }
  bool HasListSource() const { return listSource_ != nullptr; }

  Octets GetSCMacAddress() const { return macAddress_; }
  // Each setter of a text, a list or octets answers false, with the value as it was, when memory runs out.
  bool SetSCMacAddress(Octets vmac);
  bool SetSCHubConnectorState(SCHubConnectorState state);
  bool SetSCPrimaryHubConnectionStatus(const BACnetSCHubConnection& status);
  bool SetSCFailoverHubConnectionStatus(const BACnetSCHubConnection& status);
  void SetSCHubFunctionEnable(bool enable) { hubFunctionEnable_ = enable; }
  bool SetSCHubFunctionAcceptUris(const std::vector<std::string>& uris);
  bool SetSCHubFunctionBinding(std::string_view binding);
  void SetSCHubFunctionConnectionStatus(std::vector<BACnetSCHubFunctionConnection> connections);
  bool SetSCDirectConnectAcceptUris(const std::vector<std::string>& uris);
  bool SetSCDirectConnectBinding(std::string_view binding);
  void SetSCDirectConnectConnectionStatus(std::vector<BACnetSCDirectConnection> connections);
  void SetSCFailedConnectionRequests(std::vector<BACnetSCFailedConnectionRequest> requests);
  void SetSCDiscoveredDevices(std::vector<BACnetAddressBinding> devices);

  // Current_Health. Its first evaluation has no time; the data link dates it.

  bool IsHealthTimestampUnspecified() const { return healthTimestampUnspecified_; }
  void SetHealthTimestampIfUnspecified(const BACnetDateTime& timestamp);

 private:
  bool HasOwnPendingChanges() const override { return changesPending_; }
  void DiscardOwnPendingChanges() override { DiscardPendingChanges(); }

  PropertyResult ReadConfiguration(const PropertyRead& read) const;
  PropertyResult ReadMirror(const PropertyRead& read) const;
  bool CopyWrittenToActive();
  bool UpdateCurrentHealth(const BACnetDateTime& timestamp);

  SCPortConfiguration written_;
  SCPortConfiguration active_;
  DeviceAddressProxySettings activeDeviceAddressProxy_;
  BACnetHealth currentHealth_;
  bool healthTimestampUnspecified_ = true;
  bool changesPending_ = false;
  bool certificateFileChanged_ = false;
  bool directConnectEnableChanged_ = false;
  bool restartPortPending_ = false;
  bool restartDeviceDiscoveryPending_ = false;

  ListSource listSource_;
  std::vector<uint8_t> macAddress_;
  SCHubConnectorState hubConnectorState_ = SCHubConnectorState::noHubConnection;
  BACnetSCHubConnection primaryHubConnection_;
  BACnetSCHubConnection failoverHubConnection_;
  bool hubFunctionEnable_ = false;
  std::vector<std::string> hubFunctionAcceptUris_;
  std::string hubFunctionBinding_;
  std::vector<BACnetSCHubFunctionConnection> hubFunctionConnections_;
  mutable KeptListAnswer hubFunctionConnectionsAnswer_;
  std::vector<std::string> directConnectAcceptUris_;
  std::string directConnectBinding_;
  std::vector<BACnetSCDirectConnection> directConnections_;
  std::vector<BACnetSCFailedConnectionRequest> failedConnectionRequests_;
  std::vector<BACnetAddressBinding> discoveredDevices_;
};

}  // namespace QVRBACnetStack
