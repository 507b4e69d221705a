/*
 * Configures BACnet Secure Connect: UUID, accept URIs, hub function, hub connector, certificate
 * files and websocket status. Most setters check their arguments, find the port's state, claim its
 * data link, change the link and then sync the change to the Network Port object. When that sync
 * fails, accept URIs, hub function and hub connector settings are rolled back and synced again, so
 * link and object keep agreeing. Certificate files take another path: they go into the port's
 * pending changes and do not touch the link.
 */
#include "stack/api/BACnetInterface.h"

#include <algorithm>
#include <array>
#include <utility>

#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/connector/BACnetSCHubConnectorHelpers.h"
#include "stack/encoding/Allocation.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

// The values are part of the API: callers pass 0 or 1 as a plain number, and directConnect must
// stay last because the range check compares against it.
enum class ConnectionRole : uint8_t { hubFunction, directConnect };

// An empty optional compares less than any number, so a file that was not given counts as in
// range.
bool IsOutOfRange(std::optional<uint32_t> instance) { return instance > BACnetObjectIdentifier::kNoInstance; }

std::optional<BACnetObjectIdentifier> FileOf(std::optional<uint32_t> instance) {
  if (!instance) return std::nullopt;
  return BACnetObjectIdentifier(ObjectType::file, *instance);
}

// Runs before any instance is turned into an object identifier, so the later checks work only with
// instances in range.
bool AreUsableInstances(const SCCertificateFiles& files, const LogSite& site = {}) {
  if (IsOutOfRange(files.operationalCertificate)) {
    return site.Error("Invalid operational certificate File instance=[%u]", *files.operationalCertificate);
  }
  if (IsOutOfRange(files.certificateSigningRequest)) {
    return site.Error("Invalid certificate signing request File instance=[%u]", *files.certificateSigningRequest);
  }
  for (size_t index = 0; index < files.issuerCertificates.size(); ++index) {
    if (!IsOutOfRange(files.issuerCertificates[index])) continue;
    return site.Error("Invalid issuer certificate File instance=[%u] at index=[%zu]", files.issuerCertificates[index],
                      index);
  }
  return true;
}

// Keeps one File object from serving two roles. With operational certificate 5 and issuers 7 and
// 5, index 0 passes and index 1 is refused. Issuers are not compared with each other here.
bool HaveOneRoleEach(const SCCertificateFiles& files, const LogSite& site = {}) {
  for (size_t index = 0; index < files.issuerCertificates.size(); ++index) {
    const uint32_t issuer = files.issuerCertificates[index];
    // An issuer never equals an empty optional, so roles that were not given cannot clash.
    if (issuer == files.operationalCertificate) {
      return site.Error("Issuer certificate File [%u] at index=[%zu] is the operational certificate File", issuer,
                        index);
    }
    if (issuer == files.certificateSigningRequest) {
      return site.Error("Issuer certificate File [%u] at index=[%zu] is the certificate signing request File", issuer,
                        index);
    }
  }
  // The first test is needed because two empty optionals compare equal; without it, giving neither
  // file would be refused.
  if (files.operationalCertificate && files.operationalCertificate == files.certificateSigningRequest) {
    return site.Error("The operational certificate File and the certificate signing request File are both File [%u]",
                      *files.operationalCertificate);
  }
  return true;
}

bool ExistOn(const BACnetDBDevice& device, const SCCertificateFiles& files, const LogSite& site = {}) {
  // A file that was not given is not missing. The test for a value also guards the dereference of
  // what FileOf returns.
  const auto isMissing = [&](std::optional<uint32_t> file) { return file && !device.ObjectExists(*FileOf(file)); };
  if (isMissing(files.operationalCertificate))
    return site.Error("The operational certificate File object does not exist");
  if (isMissing(files.certificateSigningRequest)) {
    return site.Error("The certificate signing request File object does not exist");
  }
  for (const uint32_t issuer : files.issuerCertificates) {
    if (isMissing(issuer)) return site.Error("Issuer certificate File object [%u] does not exist", issuer);
  }
  return true;
}

bool IsValidHubUri(std::string_view uri, const char* name, const LogSite& site = {}) {
  // The length is tested first, so an overlong URI is never handed to the scheme and authority
  // checks.
  if (uri.size() <= BACNET_SC_MAX_URI_LENGTH && BACnetSCCommon::HasWssScheme(uri) &&
      BACnetSCHubConnectorHelpers::IsWellFormedWebsocketUriAuthority(uri)) {
    return true;
  }
  return site.Error(
      "Invalid %s (length=[%zu]): it must be a wss URI of at most %u octets with a well-formed host and port", name,
      uri.size(), BACNET_SC_MAX_URI_LENGTH);
}

}  // namespace

static bool IsValidSCHubConnectorConfiguration(Octets vmac, std::string_view primaryUri, std::string_view failoverUri) {
  // An empty VMAC skips these checks and is passed on as empty to the connector.
  if (!vmac.empty()) {
    const auto given = IdentityFrom<BACnetSCVmac>(vmac);
    if (!given) return Log().Error("Invalid VMAC length=[%zu], must be %zu", vmac.size(), kScVmacLength);
    if (BACnetSCCommon::IsReservedVmac(*given))
      return Log().Error("Invalid VMAC, X'000000000000' and X'FFFFFFFFFFFF' are reserved");
  }
  // The primary hub is required, while an empty failover URI is valid and means that there is no
  // failover hub.
  return IsValidHubUri(primaryUri, "primaryHubUri") &&
         (failoverUri.empty() || IsValidHubUri(failoverUri, "failoverHubUri"));
}

// Stops at the first refusal and may leave the connector partly changed; the caller must have
// saved the configuration beforehand and restore it on false.
static bool ApplySCHubConnectorConfiguration(BACnetSCHubConnector& connector, Octets vmac, std::string_view primaryUri,
                                             std::string_view failoverUri, uint64_t now) {
  if (!connector.SetVmac(vmac, now)) return Log().Error("Failed to set the vmac");
  if (!connector.SetPrimaryHubWebsocketUri(primaryUri))
    return Log().Error("Failed to set the primary hub websocket uri");
  if (!failoverUri.empty()) {
    return connector.SetFailoverHubWebsocketUri(failoverUri) ||
           Log().Error("Failed to set the failover hub websocket uri");
  }
  // Without this, a failover hub from an earlier configuration would survive a call that gives
  // none.
  connector.ClearFailoverHub();
  return true;
}

BACnetStackNetworkPortSC* BACnetInterface::FindSCNetworkPort(NetworkPortClaim claim, const LogSite& site) {
  const BACnetDBDevice* device = database_->GetDBDevice(claim.deviceInstance);
  if (!device) return site.Error("The BACnet device does not exist");
  // The lookup by base type exists to tell a port that is absent from one of another network type,
  // which is reported further down.
  if (!device->FindState<BACnetStackNetworkPortBase>(claim.networkPortInstance)) {
    return site.Error("The Secure Connect Network Port does not exist");
  }
  auto* port = device->FindState<BACnetStackNetworkPortSC>(claim.networkPortInstance);
  if (!port) return site.Error("The Network Port is not a Secure Connect Network Port");
  return port;
}

BACnetDataLinkSC* BACnetInterface::ClaimSCDataLink(NetworkPortClaim claim, const LogSite& site) {
  // The port is checked first, so that no link is claimed for a port that is missing or not Secure
  // Connect.
  if (!FindSCNetworkPort(claim, site)) return nullptr;
  BACnetDataLinkSC* link = dataLinkLayer_->ClaimSCDataLinkForNetworkPort(claim);
  if (!link)
    return site.Error("No BACnet/SC data link instance serves Network Port object=[%u]", claim.networkPortInstance);
  return link;
}

bool BACnetInterface::SetBACnetSCUuid(Octets uuid) {
  // The VMAC of each data link before it takes the UUID, from which it derives its default VMAC.
  std::array<std::pair<BACnetSCVmac, bool>, BACnetDataLinkLayer::kMaxInstances> before{};
  // Bounds the loops by the size of the array that holds the earlier VMACs.
  const size_t count = std::min(dataLinkLayer_->GetSCDataLinkCount(), before.size());
  for (size_t index = 0; index < count; ++index) {
    BACnetDataLinkSC& link = *dataLinkLayer_->GetSCDataLink(index);
    // Has to be read before SetUuid, which can change the VMAC. The flag records whether the VMAC
    // was the default one, so that taking the UUID back restores both.
    before[index] = {link.GetVmac(), link.GetHubConnector().IsDefaultVmac()};
    if (!link.SetUuid(uuid)) return false;
  }
  const BACnetDBDevice* device = database_->GetDefaultDevice();
  // With no default device there is nothing to show the UUID on, and the call succeeds with the
  // links alone updated.
  if (!device || dataLinkLayer_->GetFirstSCDataLink().SyncBACnetSCUuidToDevice(device->GetDeviceInstance())) {
    return true;
  }
  // A UUID that the Device object cannot show, for want of memory, is not taken: the host can give it again.
  for (size_t index = 0; index < count; ++index) {
    dataLinkLayer_->GetSCDataLink(index)->TakeBackUuid(before[index].first, before[index].second);
  }
  return Log().Error("failed to sync the BACnet/SC deviceUuid to the Device object");
}

bool BACnetInterface::AddBACnetSCAcceptUri(uint32_t deviceInstance, uint32_t port, uint8_t connectionRole,
                                           std::string_view uri) {
  if (uri.size() > BACNET_SC_MAX_URI_LENGTH) {
    return Log().Error("acceptUri length=[%zu] exceeds BACNET_SC_MAX_URI_LENGTH=[%u]", uri.size(),
                       BACNET_SC_MAX_URI_LENGTH);
  }
  BACnetDataLinkSC* link = ClaimSCDataLink({deviceInstance, port});
  if (!link) return false;
  // The enum has a fixed underlying type, so any octet converts with a defined value: 2 becomes a
  // value above directConnect and is refused by the next test.
  const ConnectionRole role{connectionRole};
  if (role > ConnectionRole::directConnect) {
    return Log().Error("connectionRole=[%u] is out of range (must be 0=hub function, 1=direct connect)",
                       connectionRole);
  }
  const bool isHubFunction = role == ConnectionRole::hubFunction;
  // If the link itself refuses the URI there is nothing to roll back, so the call ends here.
  if (!(isHubFunction ? link->AddHubFunctionAcceptUri(uri) : link->AddDirectConnectAcceptUri(uri))) return false;
  if (link->SyncTrackedBACnetSCNetworkPort()) return true;
  // A URI that its port cannot show is not taken, and the port shows again what it showed.
  link->TakeBackAcceptUri(isHubFunction, uri);
  link->SyncTrackedBACnetSCNetworkPort();
  return false;
}

bool BACnetInterface::SetBACnetSCHubFunctionConfig(uint32_t deviceInstance, uint32_t port, bool enable,
                                                   uint16_t maxConnections) {
  BACnetDataLinkSC* link = ClaimSCDataLink({deviceInstance, port});
  if (!link) return false;
  // Both values must be read before the new configuration is set, as they are all that the
  // rollback has to work from.
  const bool wasEnabled = link->GetHubFunctionRole().IsEnabled();
  const uint16_t hadMaximum = link->GetHubFunction().GetMaximumPeers();
  if (!link->SetHubFunctionConfig(enable, maxConnections)) return false;
  if (link->SyncTrackedBACnetSCNetworkPort()) return true;
  // Refused when the port cannot show it: the link goes back to what it had, and the port shows that again.
  link->SetHubFunctionConfig(wasEnabled, hadMaximum);
  link->SyncTrackedBACnetSCNetworkPort();
  return false;
}

bool BACnetInterface::SetBACnetSCHubConnector(uint32_t deviceInstance, uint32_t port, Octets vmac,
                                              std::string_view primaryUri, std::string_view failoverUri) {
  // Comes before the claim, so a bad argument leaves the data links untouched.
  if (!IsValidSCHubConnectorConfiguration(vmac, primaryUri, failoverUri)) return false;
  BACnetDataLinkSC* link = ClaimSCDataLink({deviceInstance, port});
  if (!link) return false;
  BACnetSCHubConnector& connector = link->GetHubConnector();
  // A refusal after the connector has taken part of it puts back what it had, and the port shows that again.
  std::optional<BACnetSCHubConnector::Configuration> saved = connector.SaveConfiguration();
  // The copy needs memory. Failing here is harmless to the connector, which has not been changed
  // yet.
  if (!saved) return Log().Error("Out of memory");
  if (ApplySCHubConnectorConfiguration(connector, vmac, primaryUri, failoverUri, callbacks_.Now())) {
    // Reconnect delays built up under the earlier configuration should not hold back the new one.
    connector.ResetReconnectBackoff();
    if (link->SyncTrackedBACnetSCNetworkPort()) return true;
  }
  // Reached both when a setter refused and when the port could not show the result. The call
  // returns false even though the restore goes through.
  connector.RestoreConfiguration(std::move(*saved), callbacks_.Now());
  link->SyncTrackedBACnetSCNetworkPort();
  return false;
}

// Applies to every Secure Connect link at once, and returns true even when there are none.
bool BACnetInterface::SetBACnetSCCompatibilityFlags(uint8_t flags) {
  for (size_t index = 0; index < dataLinkLayer_->GetSCDataLinkCount(); ++index) {
    dataLinkLayer_->GetSCDataLink(index)->SetCompatibilityFlags(flags);
  }
  return true;
}

bool BACnetInterface::SetBACnetSCCertificateFileObjects(uint32_t deviceInstance, uint32_t port,
                                                        const SCCertificateFiles& files) {
  BACnetStackNetworkPortSC* state = FindSCNetworkPort({deviceInstance, port});
  // The order matters: a found state proves that the device exists, which the dereference in the
  // last test relies on, and the range check precedes the building of identifiers for the
  // existence check.
  if (!state || !AreUsableInstances(files) || !HaveOneRoleEach(files) ||
      !ExistOn(*database_->GetDBDevice(deviceInstance), files)) {
    return false;
  }
  // Made whole and checked before the pending changes are opened, so that a refusal leaves them as they were.
  SCCertificateReferences references{FileOf(files.operationalCertificate), FileOf(files.certificateSigningRequest), {}};
  // Growing the list can run out of memory; the references are still local then, so the port has
  // not changed.
  if (!TryAllocate([&] {
        for (const uint32_t issuer : files.issuerCertificates) references.issuerCertificates.push_back(*FileOf(issuer));
      })) {
    return Log().Error("Out of memory when setting the certificate File objects");
  }
  if (!BACnetStackNetworkPortSC::AreValidIssuerCertificateFiles(references.issuerCertificates)) {
    return Log().Error("failed to set the issuer certificate File objects");
  }
  // The pending changes must be open before the files are stored in them. This is the last step
  // that can fail.
  if (!state->BeginPendingChanges()) return Log().Error("Out of memory when setting the certificate File objects");
  state->SetCertificateFiles(std::move(references));
  return true;
}

bool BACnetInterface::SetBACnetSCWebSocketStatus(std::string_view connectionString, uint8_t status,
                                                 uint32_t closeCode) {
  constexpr auto kLastStatus = BACnetSCWebsocketStatus::closedWithError;
  if (connectionString.size() > BACNET_SC_MAX_URI_LENGTH) {
    return Log().Error("uriLength=[%zu] exceeds BACNET_SC_MAX_URI_LENGTH=[%u]", connectionString.size(),
                       BACNET_SC_MAX_URI_LENGTH);
  }
  if (connectionString.empty()) return Log().Error("uri does not exist (uriLength=[%zu])", connectionString.size());
  // Any octet converts to the enum, so the range is tested after the conversion, against the last
  // known status.
  const BACnetSCWebsocketStatus reported{status};
  if (reported > kLastStatus) {
    return Log().Error("status=[%u] is not a websocket status (0..%u)", status, static_cast<unsigned>(kLastStatus));
  }

  BACnetDataLinkSC* owner = dataLinkLayer_->FindSCDataLinkForConnection(connectionString);
  // A connection that no link claims goes to the first link, which then decides whether it knows
  // it.
  BACnetDataLinkSC& link = owner ? *owner : dataLinkLayer_->GetFirstSCDataLink();
  // The close code counts only for closedWithError; with any other status it is ignored and the
  // cause is other.
  const ErrorCode cause = reported == BACnetSCWebsocketStatus::closedWithError
                              ? BACnetSCHubConnectorHelpers::WebsocketCloseCodeToErrorCode(closeCode)
                              : ErrorCode::other;
  const bool known = link.ProcessWebsocketStatus(connectionString, reported, cause);
  // The port is synced whether or not the connection was known, and a failed sync does not alter
  // the result.
  link.SyncTrackedBACnetSCNetworkPort();
  return known;
}

}  // namespace QVRBACnetStack
