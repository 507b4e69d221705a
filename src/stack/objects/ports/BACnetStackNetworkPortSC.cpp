/*
 * Keeps the configuration of a BACnet/SC port in two copies, one as written and one in force,
 * beside a mirror of what the data link reports. Setters change the written copy only, so
 * BeginPendingChanges has to run before an edit that may be taken back: it saves the values in
 * force. ActivatePendingChanges then carries the written copy over, and DiscardPendingChanges
 * restores it from the active one. Property reads try the written configuration first, then the
 * mirror, then the base class. Current_Health is judged from the certificate files in force.
 */
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

#include <algorithm>
#include <optional>

#include "stack/datalink/sc/BACnetSCCommon.h"
#include "stack/datalink/sc/connector/BACnetSCHubConnectorHelpers.h"
#include "stack/encoding/Allocation.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/ports/PortAnswers.h"

namespace QVRBACnetStack {
namespace {

// Stands in an answer for a File reference that is not set, since the property still has to return
// an object identifier.
constexpr BACnetObjectIdentifier kNoFile{ObjectType::file, BACnetObjectIdentifier::kNoInstance};

struct Range {
  uint16_t least;
  uint16_t most;
};

// Both ends of the range are allowed, and a refused value leaves the field as it was. With {1600,
// 6144}, 1600 and 6144 pass while 1599 and 6145 do not.
bool SetWithin(uint16_t& field, uint16_t value, Range range, const char* name, const LogSite& site = {}) {
  if (value < range.least || value > range.most) return site.Error("invalid %s", name);
  field = value;
  return true;
}

// An empty text passes, as it means that no URI is set. Any other needs the secure WebSocket
// scheme and must fit the maximum length.
bool IsEmptyOrSecureUri(std::string_view uri) {
  return uri.empty() || (uri.size() <= BACNET_SC_MAX_URI_LENGTH && BACnetSCCommon::HasWssScheme(uri));
}

// Octets or a text: an assignment that memory runs out for leaves the field as it was, and one that fits in the
// field's room takes none.
template <class Field, class Value>
bool CopyInto(Field& field, const Value& value, const char* name, const LogSite& site) {
  if (!TryAllocate([&] { field.assign(std::begin(value), std::end(value)); })) {
    return site.Error("Out of memory setting %s", name);
  }
  return true;
}

// A list is copied before the field changes, since a list assigned in place may be left half-changed. The data link
// hands over the same list again and again: that takes nothing.
bool CopyListInto(std::vector<std::string>& field, const std::vector<std::string>& value, const char* name,
                  const LogSite& site) {
  if (field == value) return true;
  std::vector<std::string> copy;
  if (!TryAllocate([&] { copy = value; })) return site.Error("Out of memory setting %s", name);
  field = std::move(copy);
  return true;
}

bool SetHubUri(std::string& field, std::string_view uri, const char* name, const LogSite& site = {}) {
  // A hub is something to connect to, so its URI must also have a well-formed authority; the
  // accept URIs below are not held to that. The empty text is exempt, or a hub could not be
  // cleared.
  const bool lacksHost = !uri.empty() && !BACnetSCHubConnectorHelpers::IsWellFormedWebsocketUriAuthority(uri);
  if (!IsEmptyOrSecureUri(uri) || lacksHost) return site.Error("invalid %s", name);
  return CopyInto(field, uri, name, site);
}

bool SetAcceptUris(std::vector<std::string>& field, const std::vector<std::string>& uris, const char* name,
                   const LogSite& site = {}) {
  // One bad entry refuses the whole list before anything is copied. An empty list passes and
  // clears the field.
  if (!std::ranges::all_of(uris, IsEmptyOrSecureUri)) return site.Error("invalid %s entry", name);
  return CopyListInto(field, uris, name, site);
}

}  // namespace

// A binding joins several URIs, and so may be longer than other texts.
static PropertyResult AnswerBinding(const PropertyRead& read, std::string_view binding) {
  auto text = TryMake<BACnetPrimitiveCharSTRING>();
  // A text that could not be filled is dropped, so that it ends in AnswerWith as null, just like
  // one that could not be made.
  if (text && !text->SetValueWithoutLengthCap(binding)) text.reset();
  return AnswerWith(read, std::move(text));
}

static PropertyResult AnswerIssuers(const PropertyRead& read, const SCCertificateReferences& files,
                                    const LogSite& site = {}) {
  // The array always has its full size, whatever is configured: one issuer reads as that file
  // followed by kNoFile. The copy relies on there being no more than kIssuerCount issuers, which
  // SetIssuerCertificateFiles enforces, as it would otherwise run past the end.
  std::array<BACnetObjectIdentifier, SCCertificateReferences::kIssuerCount> issuers;
  issuers.fill(kNoFile);
  std::ranges::copy(files.issuerCertificates, issuers.begin());
  return AnswerArrayAs<BACnetPrimitiveObjectIdentifier>(read, issuers, site);
}

static bool IsUnspecified(const BACnetDateTime& timestamp) {
  const BACnetDateTime unspecified = BACnetSCConnectionStatus::GetUnspecifiedDateTime();
  return timestamp.GetDate().IsEqual(unspecified.GetDate()) && timestamp.GetTime().IsEqual(unspecified.GetTime());
}

// True means that the bad verdict was recorded, not that the configuration is good. False is kept
// for a health object that could not take the result or the property.
static bool ReportBadConfiguration(BACnetHealth& health, PropertyId property, std::string_view details) {
  if (!health.SetResult(ErrorClass::property, ErrorCode::invalidConfigurationData)) {
    return Log().Error("Failed to set BACnetHealth result");
  }
  if (!health.SetProperty(property)) return Log().Error("Failed to set BACnetHealth property");
  // The result stands without its details.
  if (!health.SetDetails(details)) Log().Error("Failed to set BACnetHealth details");
  return true;
}

// Looks only at the references, not at what the files hold. The operational certificate is judged
// first, so when it and the issuers are both missing, only the operational one is reported.
static bool JudgeCertificateFiles(BACnetHealth& health, const SCCertificateReferences& files) {
  if (!files.operationalCertificate) {
    return ReportBadConfiguration(health, PropertyId::operationalCertificateFile,
                                  "Operational_Certificate_File missing File reference");
  }
  if (files.issuerCertificates.size() != SCCertificateReferences::kIssuerCount) {
    return ReportBadConfiguration(health, PropertyId::issuerCertificateFiles,
                                  "Issuer_Certificate_Files needs exactly two File objects");
  }
  return health.SetResult(ErrorClass::object, ErrorCode::success);
}

bool SCCertificateReferences::NamesCertificate(uint32_t fileInstance) const {
  const BACnetObjectIdentifier file{ObjectType::file, fileInstance};
  // An empty operational reference equals no file. The signing request is left out on purpose of
  // the question: it is not a certificate.
  return operationalCertificate == file || std::ranges::count(issuerCertificates, file) != 0;
}

BACnetStackNetworkPortSC::BACnetStackNetworkPortSC(const NetworkPortParameters& parameters)
    : BACnetStackNetworkPortBase(NetworkType::secureConnect, parameters) {
  SetDefaults();
}

// Serves both construction and Reset. The order counts in two places: the active proxy settings
// are taken after the written ones are set, and the health is judged last, from active files that
// are empty by then. A new port therefore reports a missing operational certificate, at an
// unspecified time.
void BACnetStackNetworkPortSC::SetDefaults() {
  written_ = {};
  active_ = {};
  SetDeviceAddressProxyEnable(false);
  SetDeviceAddressProxyTimeout(DeviceAddressProxySettings{}.timeout);
  activeDeviceAddressProxy_ = GetDeviceAddressProxy();
  changesPending_ = certificateFileChanged_ = directConnectEnableChanged_ = false;
  restartPortPending_ = restartDeviceDiscoveryPending_ = false;
  macAddress_.clear();
  hubConnectorState_ = SCHubConnectorState::noHubConnection;
  primaryHubConnection_.Reset();
  failoverHubConnection_.Reset();
  hubFunctionEnable_ = false;
  hubFunctionAcceptUris_.clear();
  hubFunctionBinding_.clear();
  hubFunctionConnections_.clear();
  hubFunctionConnectionsAnswer_.Forget();
  directConnectAcceptUris_.clear();
  directConnectBinding_.clear();
  directConnections_.clear();
  failedConnectionRequests_.clear();
  discoveredDevices_.clear();
  currentHealth_.Reset();
  healthTimestampUnspecified_ = true;
  UpdateCurrentHealth(BACnetSCConnectionStatus::GetUnspecifiedDateTime());
}

void BACnetStackNetworkPortSC::Reset() {
  SetDefaults();
  ResetStoredValues();
}

// Reading

PropertyResult BACnetStackNetworkPortSC::GetNetworkPortProperty(const PropertyRead& read) const {
  const ReportingScope scope;  // the answers of both copies are this read's
  // Declined means that the property belongs to someone else, and only then does the next reader
  // get its turn. A failure is final and goes back at once.
  if (const PropertyResult result = ReadConfiguration(read); !result.IsDeclined()) return result;
  if (const PropertyResult result = ReadMirror(read); !result.IsDeclined()) return result;
  return BACnetStackNetworkPortBase::GetNetworkPortProperty(read);
}

PropertyResult BACnetStackNetworkPortSC::ReadConfiguration(const PropertyRead& read) const {
  using enum PropertyId;
  using Unsigned = BACnetPrimitiveUINT;
  using File = BACnetPrimitiveObjectIdentifier;
  // Reads show the written copy, so a client sees its own write before it is activated.
  const SCCertificateReferences& files = written_.files;
  switch (read.property) {
    case operationalCertificateFile:
      return AnswerAs<File>(read, files.operationalCertificate.value_or(kNoFile));
    case certificateSigningRequestFile:
      return AnswerAs<File>(read, files.certificateSigningRequest.value_or(kNoFile));
    case issuerCertificateFiles:
      return AnswerIssuers(read, files);
    case maxBvlcLengthAccepted:
      return AnswerAs<Unsigned>(read, written_.maxBvlcLength);
    case maxNpduLengthAccepted:
      return AnswerAs<Unsigned>(read, written_.maxNpduLength);
    case scPrimaryHubUri:
      return AnswerAs<BACnetPrimitiveCharSTRING>(read, written_.primaryHubUri);
    case scFailoverHubUri:
      return AnswerAs<BACnetPrimitiveCharSTRING>(read, written_.failoverHubUri);
    case scMinimumReconnectTime:
      return AnswerAs<Unsigned>(read, written_.minimumReconnectTime);
    case scMaximumReconnectTime:
      return AnswerAs<Unsigned>(read, written_.maximumReconnectTime);
    case scConnectWaitTimeout:
      return AnswerAs<Unsigned>(read, written_.connectWaitTimeout);
    case scDisconnectWaitTimeout:
      return AnswerAs<Unsigned>(read, written_.disconnectWaitTimeout);
    case scHeartbeatTimeout:
      return AnswerAs<Unsigned>(read, written_.heartbeatTimeout);
    case scDirectConnectInitiateEnable:
      return AnswerAs<BACnetPrimitiveBOOL>(read, written_.directConnectInitiateEnable);
    case scDirectConnectAcceptEnable:
      return AnswerAs<BACnetPrimitiveBOOL>(read, written_.directConnectAcceptEnable);
    case currentHealth:
      // Unlike the other answers here, this one speaks of the files in force. While changes are
      // pending it may not fit the file properties that are read beside it.
      return AnswerWith(read, currentHealth_.Clone());
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNetworkPortSC::ReadMirror(const PropertyRead& read) const {
  using enum PropertyId;
  // The source runs before the switch, so that it can bring the lists up to date first. It is
  // called for each property that gets here, including those that the switch then declines. If
  // memory runs out in it, the read fails rather than answer from what may be half an update.
  if (listSource_ && !TryAllocate([&] { listSource_(read.property); })) return AnswerWith(read, nullptr);
  switch (read.property) {
    case scHubConnectorState:
      return AnswerAs<BACnetSCHubConnectorState>(read, hubConnectorState_);
    case scPrimaryHubConnectionStatus:
      return AnswerWith(read, primaryHubConnection_.Clone());
    case scFailoverHubConnectionStatus:
      return AnswerWith(read, failoverHubConnection_.Clone());
    case scHubFunctionEnable:
      return AnswerAs<BACnetPrimitiveBOOL>(read, hubFunctionEnable_);
    case scHubFunctionAcceptUris:
      return AnswerArrayAs<BACnetPrimitiveCharSTRING>(read, hubFunctionAcceptUris_);
    case scHubFunctionBinding:
      return AnswerBinding(read, hubFunctionBinding_);
    case scHubFunctionConnectionStatus:
      // The answer object is given a way to build the whole list and may hold on to the outcome.
      // Code that changes the list must therefore call Forget on it, as
      // SetSCHubFunctionConnectionStatus and SetDefaults do.
      return hubFunctionConnectionsAnswer_.Answer(
          read, [this](const PropertyRead& whole) { return AnswerList(whole, hubFunctionConnections_); });
    case scDirectConnectAcceptUris:
      return AnswerArrayAs<BACnetPrimitiveCharSTRING>(read, directConnectAcceptUris_);
    case scDirectConnectBinding:
      return AnswerBinding(read, directConnectBinding_);
    case scDirectConnectConnectionStatus:
      return AnswerList(read, directConnections_);
    case scFailedConnectionRequests:
      return AnswerList(read, failedConnectionRequests_);
    default:
      return PropertyResult::declined;
  }
}

DeviceAddressProxySettings BACnetStackNetworkPortSC::GetActiveDeviceAddressProxy() const {
  // The saved settings count only while changes are pending. At other times the base class holds
  // the ones in force, and the saved copy may be out of date.
  return changesPending_ ? activeDeviceAddressProxy_ : GetDeviceAddressProxy();
}

// The written copy

bool BACnetStackNetworkPortSC::SetSCMaxBVLCLengthAccepted(uint16_t length) {
  return SetWithin(written_.maxBvlcLength, length, {1600, 6144}, "Max_BVLC_Length_Accepted");
}

bool BACnetStackNetworkPortSC::SetSCMaxNPDULengthAccepted(uint16_t length) {
  return SetWithin(written_.maxNpduLength, length, {1497, 6128}, "Max_NPDU_Length_Accepted");
}

bool BACnetStackNetworkPortSC::SetSCConnectWaitTimeout(uint16_t seconds) {
  return SetWithin(written_.connectWaitTimeout, seconds, {5, 300}, "SC_Connect_Wait_Timeout");
}

bool BACnetStackNetworkPortSC::SetSCDisconnectWaitTimeout(uint16_t seconds) {
  return SetWithin(written_.disconnectWaitTimeout, seconds, {5, 300}, "SC_Disconnect_Wait_Timeout");
}

bool BACnetStackNetworkPortSC::SetSCHeartbeatTimeout(uint16_t seconds) {
  return SetWithin(written_.heartbeatTimeout, seconds, {3, 300}, "SC_Heartbeat_Timeout");
}

bool BACnetStackNetworkPortSC::SetSCMinimumReconnectTime(uint16_t seconds) {
  return SetWithin(written_.minimumReconnectTime, seconds, {2, 300}, "SC_Minimum_Reconnect_Time");
}

bool BACnetStackNetworkPortSC::SetSCMaximumReconnectTime(uint16_t seconds) {
  return SetWithin(written_.maximumReconnectTime, seconds, {2, 600}, "SC_Maximum_Reconnect_Time");
}

bool BACnetStackNetworkPortSC::SetSCPrimaryHubUri(std::string_view uri) {
  return SetHubUri(written_.primaryHubUri, uri, "SC_Primary_Hub_URI");
}

bool BACnetStackNetworkPortSC::SetSCFailoverHubUri(std::string_view uri) {
  return SetHubUri(written_.failoverHubUri, uri, "SC_Failover_Hub_URI");
}

// No file is given as an empty optional. Only the reference in the written copy changes; the
// health does not follow until the activation.
void BACnetStackNetworkPortSC::SetOperationalCertificateFile(std::optional<BACnetObjectIdentifier> file) {
  written_.files.operationalCertificate = file;
}

void BACnetStackNetworkPortSC::SetCertificateSigningRequestFile(std::optional<BACnetObjectIdentifier> file) {
  written_.files.certificateSigningRequest = file;
}

// The new list is built aside, so running out of memory keeps the old one. Fewer than two files
// are accepted here, and it is the health that reports such a list once it is active.
bool BACnetStackNetworkPortSC::SetIssuerCertificateFiles(std::span<const BACnetObjectIdentifier> files) {
  if (!AreValidIssuerCertificateFiles(files)) return false;
  std::vector<BACnetObjectIdentifier> issuers;
  if (!TryAllocate([&] { issuers.assign(files.begin(), files.end()); })) {
    return Log().Error("Out of memory setting the issuer certificate File objects");
  }
  written_.files.issuerCertificates = std::move(issuers);
  return true;
}

bool BACnetStackNetworkPortSC::AreValidIssuerCertificateFiles(std::span<const BACnetObjectIdentifier> files) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetStackNetworkPortSC::SetIssuerCertificateFiles">;
  if (files.size() > SCCertificateReferences::kIssuerCount) {
    return Here().Error(
        "Invalid fileObjectIdentifiers, Issuer_Certificate_Files is a BACnetARRAY[2] and cannot hold more than 2 "
        "entries");
  }
  // Comparing neighbours is enough only because the check above leaves at most two elements. With
  // three, a repeat in the first and last place would go unseen.
  if (std::ranges::adjacent_find(files) != files.end()) {
    return Here().Error(
        "Invalid fileObjectIdentifiers, both Issuer_Certificate_Files elements reference the same File object");
  }
  return true;
}

// Pending changes

bool BACnetStackNetworkPortSC::CopyWrittenToActive() {
  std::optional<SCPortConfiguration> copy;
  // The copy is made aside because it can run out of memory halfway; the move that follows then
  // replaces the active configuration as a whole.
  if (!TryAllocate([&] { copy.emplace(written_); })) return false;
  active_ = std::move(*copy);
  activeDeviceAddressProxy_ = GetDeviceAddressProxy();
  return true;
}

bool BACnetStackNetworkPortSC::BeginPendingChanges() {
  // Only the first call may save the values. If the heartbeat timeout is 10, then written as 20
  // and later as 30, the active copy must stay at 10; a second save would put 20 there, and a
  // discard could no longer return to 10.
  if (changesPending_) return true;
  if (!CopyWrittenToActive()) return false;
  changesPending_ = true;
  return true;
}

void BACnetStackNetworkPortSC::DiscardPendingChanges() {
  if (!changesPending_) return;
  std::optional<SCPortConfiguration> copy;
  // Copied rather than moved, since the active copy goes on serving as the configuration in force.
  if (!TryAllocate([&] { copy.emplace(active_); })) {
    Log().Error("Out of memory taking back the pending changes; they stay pending");
    return;
  }
  written_ = std::move(*copy);
  // The proxy settings live in the base class, outside the copied structure, and so have to be put
  // back one by one.
  SetDeviceAddressProxyEnable(activeDeviceAddressProxy_.enable);
  SetDeviceAddressProxyTimeout(activeDeviceAddressProxy_.timeout);
  certificateFileChanged_ = false;
  changesPending_ = false;
}

bool BACnetStackNetworkPortSC::ActivatePendingChanges(const BACnetDateTime& now) {
  // Compared before the copy, because the two sides are equal after it.
  const bool isDirectConnectEnableChanged =
      written_.directConnectInitiateEnable != active_.directConnectInitiateEnable ||
      written_.directConnectAcceptEnable != active_.directConnectAcceptEnable;
  if (!CopyWrittenToActive()) return Log().Error("Out of memory activating the pending changes; they stay pending");
  // Only ever set here, never cleared, so that an activation without such a change does not wipe
  // out the note of an earlier one.
  if (isDirectConnectEnableChanged) directConnectEnableChanged_ = true;
  // Has to follow the copy, since the health is judged from the active files.
  if (!UpdateCurrentHealth(now)) return false;
  // With this cleared and both copies equal, HasCertificateConfigurationChanged answers false. A
  // caller that acts on changed certificates has to ask before it activates.
  certificateFileChanged_ = false;
  changesPending_ = false;
  return true;
}

// Brings over the lengths, hub URIs, times and proxy settings, but leaves out the certificate
// files and the direct connect flags. Differences in those stay visible to
// HasCertificateConfigurationChanged and to the comparison in ActivatePendingChanges.
void BACnetStackNetworkPortSC::SyncActiveCopy() {
  active_.maxBvlcLength = written_.maxBvlcLength;
  active_.maxNpduLength = written_.maxNpduLength;
  active_.primaryHubUri = written_.primaryHubUri;
  active_.failoverHubUri = written_.failoverHubUri;
  active_.minimumReconnectTime = written_.minimumReconnectTime;
  active_.maximumReconnectTime = written_.maximumReconnectTime;
  active_.connectWaitTimeout = written_.connectWaitTimeout;
  active_.disconnectWaitTimeout = written_.disconnectWaitTimeout;
  active_.heartbeatTimeout = written_.heartbeatTimeout;
  activeDeviceAddressProxy_ = GetDeviceAddressProxy();
}

bool BACnetStackNetworkPortSC::HasCertificateConfigurationChanged() const {
  // Comparing references cannot show that a file kept its instance but got new contents, which is
  // what the flag is for. A different signing request file does not count as a change.
  return certificateFileChanged_ || written_.files.operationalCertificate != active_.files.operationalCertificate ||
         written_.files.issuerCertificates != active_.files.issuerCertificates;
}

// The two flags choose which copies are searched; with both false the answer is false. While
// changes are pending, a file may be named in one copy and not in the other.
bool BACnetStackNetworkPortSC::IsCertificateFileReferenced(uint32_t fileInstance, bool inWrittenCopy,
                                                           bool inActiveCopy) const {
  return (inWrittenCopy && written_.files.NamesCertificate(fileInstance)) ||
         (inActiveCopy && active_.files.NamesCertificate(fileInstance));
}

bool BACnetStackNetworkPortSC::MarkCertificateFileChanged(uint32_t fileInstance) {
  // A file that only the active copy names is ignored, as the next activation drops it anyway.
  // This false comes without a log entry and leaves the flag alone, unlike the one below.
  if (!written_.files.NamesCertificate(fileInstance)) return false;
  // Kept also when the changes cannot be opened: the port then restarts at the activation of the next ones.
  certificateFileChanged_ = true;
  if (!BeginPendingChanges()) {
    return Log().Error("Out of memory opening the pending changes for certificate File [%u]", fileInstance);
  }
  return true;
}

// The mirror of the data link

bool BACnetStackNetworkPortSC::SetSCHubConnectorState(SCHubConnectorState state) {
  // Relies on connectedToFailover being the highest state: a state added after it would be refused
  // here.
  if (state > SCHubConnectorState::connectedToFailover) return Log().Error("invalid BACnet/SC hub connector state");
  hubConnectorState_ = state;
  return true;
}

bool BACnetStackNetworkPortSC::SetSCMacAddress(Octets vmac) {
  return CopyInto(macAddress_, vmac, "the BACnet/SC VMAC", {});
}

bool BACnetStackNetworkPortSC::SetSCHubFunctionBinding(std::string_view binding) {
  return CopyInto(hubFunctionBinding_, binding, "SC_Hub_Function_Binding", {});
}

bool BACnetStackNetworkPortSC::SetSCDirectConnectBinding(std::string_view binding) {
  return CopyInto(directConnectBinding_, binding, "SC_Direct_Connect_Binding", {});
}

// A status with error details that memory cannot hold is no copy.
static bool CopyStatus(BACnetSCHubConnection& field, const BACnetSCHubConnection& status, const LogSite& site) {
  std::optional<BACnetSCHubConnection> copy;
  // Validity is compared with the source instead of being required, so a status that was not valid
  // to begin with can still be copied.
  if (!TryAllocate([&] { copy.emplace(status); }) || copy->IsValid() != status.IsValid()) {
    return site.Error("Out of memory keeping the hub connection status");
  }
  field = std::move(*copy);
  return true;
}

bool BACnetStackNetworkPortSC::SetSCPrimaryHubConnectionStatus(const BACnetSCHubConnection& status) {
  return CopyStatus(primaryHubConnection_, status, {});
}

bool BACnetStackNetworkPortSC::SetSCFailoverHubConnectionStatus(const BACnetSCHubConnection& status) {
  return CopyStatus(failoverHubConnection_, status, {});
}

bool BACnetStackNetworkPortSC::SetSCHubFunctionAcceptUris(const std::vector<std::string>& uris) {
  return SetAcceptUris(hubFunctionAcceptUris_, uris, "SC_Hub_Function_Accept_URIs");
}

bool BACnetStackNetworkPortSC::SetSCDirectConnectAcceptUris(const std::vector<std::string>& uris) {
  return SetAcceptUris(directConnectAcceptUris_, uris, "SC_Direct_Connect_Accept_URIs");
}

void BACnetStackNetworkPortSC::SetSCHubFunctionConnectionStatus(
    std::vector<BACnetSCHubFunctionConnection> connections) {
  // The list arrives by value and is moved in, so nothing is allocated here and the call cannot
  // fail. The answer must be forgotten with it, or reads could go on showing the earlier
  // connections.
  hubFunctionConnections_ = std::move(connections);
  hubFunctionConnectionsAnswer_.Forget();
}

void BACnetStackNetworkPortSC::SetSCDirectConnectConnectionStatus(std::vector<BACnetSCDirectConnection> connections) {
  directConnections_ = std::move(connections);
}

void BACnetStackNetworkPortSC::SetSCFailedConnectionRequests(std::vector<BACnetSCFailedConnectionRequest> requests) {
  failedConnectionRequests_ = std::move(requests);
}

void BACnetStackNetworkPortSC::SetSCDiscoveredDevices(std::vector<BACnetAddressBinding> devices) {
  // Neither ReadConfiguration nor ReadMirror answers from this list, so it needs no answer to be
  // forgotten.
  discoveredDevices_ = std::move(devices);
}

// Current_Health

bool BACnetStackNetworkPortSC::UpdateCurrentHealth(const BACnetDateTime& timestamp) {
  const ReportingScope scope;  // the judging of the files is its work
  // Filled aside and moved in when complete, so a failure keeps the earlier health together with
  // its timestamp.
  BACnetHealth health;
  health.SetTimestamp(timestamp);
  if (!JudgeCertificateFiles(health, active_.files)) return false;
  currentHealth_ = std::move(health);
  // Asks the stored health, because the local one has been moved from.
  healthTimestampUnspecified_ = IsUnspecified(currentHealth_.GetTimestamp());
  return true;
}

// Gives a time to a health that was judged before one was known, such as the one from SetDefaults.
// The verdict stays, and a time that is already there is not replaced.
void BACnetStackNetworkPortSC::SetHealthTimestampIfUnspecified(const BACnetDateTime& timestamp) {
  if (!healthTimestampUnspecified_ || IsUnspecified(timestamp)) return;
  // If the timestamp cannot be set, the flag stays true and the next call tries again.
  healthTimestampUnspecified_ = !currentHealth_.SetTimestamp(timestamp);
}

}  // namespace QVRBACnetStack
