/*
 * Gives the BACnet stack one hub to serve and builds that hub's device in it. BuildHubDevice
 * stores a pointer to the hub before it registers callbacks, since these find the hub through
 * HostedHub. It then runs a chain of steps that return bool, and the first one to fail ends the
 * chain. The Device comes first because the later steps name its instance, the Network Port comes
 * before the certificate Files and the hub connector that are tied to it, and descriptions are
 * enabled on objects that already exist.
 */
#include "hub/app/device/HubDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/Log.h"
#include "hub/app/HubContext.h"
#include "log/PeerDrivenLimit.h"
#include "stack/api/BACnetStackApi.h"
#include "stack/datalink/sc/BACnetSCCommon.h"
#include "stack/encoding/PropertyId.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/enums/ServiceChoices.h"
#include "stack/host/HostValues.h"
#include "stack/log/BACnetStackLog.h"

namespace {

using QVRBACnetStack::BACnetObjectIdentifier;
using QVRBACnetStack::NetworkNumberQuality;
using QVRBACnetStack::NetworkType;
using QVRBACnetStack::ObjectType;
using QVRBACnetStack::PropertyId;
using QVRBACnetStack::ProtocolLevel;
using QVRBACnetStack::SCCompatibility;
using QVRBACnetStack::ServicesSupported;

constexpr uint8_t kHubFunctionRole = 0;
constexpr auto kStreamAccess = static_cast<uint8_t>(QVRBACnetStack::FileAccessMethod::streamAccess);

// AddCertificateFiles and EnableDescriptions both walk this table, so a new entry is added and
// gets its Description enabled. The texts and the accepted range of instances are kept in
// HubProperties.cpp and have to follow. The title is used in the failure message alone.
constexpr struct {
  uint32_t instance;
  const char* title;
} kFiles[] = {
    {CertStore::kOperationalFile, "Operational Certificate, operational certificate"},
    {CertStore::kCsrFile, "CSR, certificate signing request"},
    {CertStore::kIssuer1File, "Issuer Certificate Slot 1, issuer certificate 1"},
    {CertStore::kIssuer2File, "Issuer Certificate Slot 2, issuer certificate 2"},
};

// Ties a setting to the stack flag it turns on and the warning it logs. The pointer to member lets
// SetCompatibility read the settings in one loop, so a further switch needs a new entry here and
// no new code there.
constexpr struct {
  bool EffectiveSettings::*isOn;
  SCCompatibility flag;
  const char* warning;
} kCompatibilitySwitches[] = {
    {&EffectiveSettings::acceptHubWithoutHello, SCCompatibility::acceptHubWithoutHello,
     "BACnet/SC compatibility: the hub connector accepts a Connect-Accept without the Hello option "
     "(sc-accept-hub-without-hello). This deviates from ANSI/ASHRAE 135 AB.2.2."},
    {&EffectiveSettings::acceptDeviceWithoutHello, SCCompatibility::acceptDeviceWithoutHello,
     "BACnet/SC compatibility: the hub accepts a device's Connect-Request without the Hello option "
     "(sc-accept-device-without-hello). This deviates from ANSI/ASHRAE 135 AB.2.2."},
    {&EffectiveSettings::sendWithoutHello, SCCompatibility::sendWithoutHello,
     "BACnet/SC compatibility: the hub leaves the Hello option out of the Connect-Accept and Connect-Request it sends "
     "(sc-send-without-hello). This deviates from ANSI/ASHRAE 135 AB.2.2: devices that follow the standard may refuse "
     "to connect."},
};

// Not owned, and null until BuildHubDevice sets it. The hub has to outlive the stack's use of the
// callbacks that reach it through this pointer.
HubContext* hostedHub = nullptr;

uint64_t GetSystemTime() { return static_cast<uint64_t>(std::time(nullptr)); }

// Returning false lets a caller write "call || PrintFailure(...)" and pass the failure on in the
// same expression. The attribute makes the compiler check the arguments after the first against
// the format.
[[gnu::format(printf, 1, 2)]] bool PrintFailure(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  return false;
}

bool EnableServices(uint32_t device) {
  const auto enable = [&](std::initializer_list<ServicesSupported> services, const char* title) {
    // all_of stops at the first service the stack refuses, so the message names the group and not
    // the single service.
    const bool enabled = std::ranges::all_of(services, [&](ServicesSupported service) {
      return BACnetStack_SetServiceEnabled(device, static_cast<uint32_t>(service), true);
    });
    return enabled || PrintFailure("Error: Failed to enable the %s.\n", title);
  };
  using enum ServicesSupported;
  return enable({readProperty}, "ReadProperty service") &&
         enable({readPropertyMultiple}, "ReadPropertyMultiple service") &&
         enable({deviceCommunicationControl}, "DeviceCommunicationControl service") &&
         enable({atomicReadFile}, "AtomicReadFile service") &&
         enable({writeProperty, atomicWriteFile, reinitializeDevice}, "certificate-procedure services") &&
         enable({whoIs, iAm, whoHas, iHave}, "discovery services (Who-Is/I-Am, Who-Has/I-Have)");
}

bool AddAnalogInput(uint32_t device) {
  return BACnetStack_AddObject(device, static_cast<uint16_t>(kAnalogInput.GetObjectType()),
                               kAnalogInput.GetInstance()) ||
         PrintFailure("Error: Failed to add Analog Input %u (Bronze).\n", kAnalogInput.GetInstance());
}

// The port must exist before the accept URI and the hub function can be set on it, and the hub
// function is enabled last, when there is a URI to listen on. The call that sets the UUID names
// neither a device nor a port.
bool AddHubPort(const EffectiveSettings& settings) {
  const uint32_t device = settings.deviceInstance;
  // In BACnet, network number 0 stands for a number that is not known, so the quality has to say
  // the same: 0 gives unknown, 5 gives configured.
  const auto quality = settings.networkNumber == 0 ? NetworkNumberQuality::unknown : NetworkNumberQuality::configured;
  if (!BACnetStack_AddNetworkPortObject(device, kScNetworkPort, static_cast<uint8_t>(NetworkType::secureConnect),
                                        static_cast<uint8_t>(ProtocolLevel::bacnetApplication), settings.networkNumber,
                                        static_cast<uint8_t>(quality), QVRBACnetStack::BACNET_NETWORK_PORT_DEFAULT)) {
    return PrintFailure("Error: Failed to add Network Port 2 (BACnet SC, BACnet/SC).\n");
  }
  const auto uuid = settings.DeviceUuid();
  if (!BACnetStack_SetBACnetSCUuid(uuid.data(), uuid.size())) {
    return PrintFailure("Error: Failed to set the BACnet/SC device UUID.\n");
  }
  const std::string uri = settings.AcceptUri();
  if (!BACnetStack_AddBACnetSCAcceptUri(device, kScNetworkPort, kHubFunctionRole, uri.data(), uri.size())) {
    Log(LogLevel::error, "cannot start listening: failed to add the BACnet/SC hub accept URI %s.", uri.c_str());
    return false;
  }
  return BACnetStack_SetBACnetSCHubFunctionConfig(device, kScNetworkPort, true, settings.maxHubConnections) ||
         PrintFailure("Error: Failed to enable the BACnet/SC hub function.\n");
}

bool SetCompatibility(const EffectiveSettings& settings) {
  uint8_t flags = 0;
  for (const auto& [isOn, flag, warning] : kCompatibilitySwitches) {
    if (!(settings.*isOn)) continue;
    flags |= static_cast<uint8_t>(flag);
    Log(LogLevel::warning, "%s", warning);
  }
  // With no switch on, the stack is not called and keeps the flags it has.
  return flags == 0 || BACnetStack_SetBACnetSCCompatibilityFlags(flags) ||
         PrintFailure("Error: Failed to set the BACnet/SC compatibility flags (0x%02x).\n", flags);
}

bool AddCertificateFiles(uint32_t device) {
  for (const auto& [instance, title] : kFiles) {
    // The hub makes the request itself, so peers may only read it. The Read_Only answer in
    // HubCallbackGetPropertyBool has to agree with this.
    const bool writable = instance != CertStore::kCsrFile;
    if (BACnetStack_AddFileObject(device, instance, writable, /*configurationFile=*/false, kStreamAccess)) continue;
    return PrintFailure("Error: Failed to add File %u (%s).\n", instance, title);
  }
  constexpr uint32_t kIssuers[] = {CertStore::kIssuer1File, CertStore::kIssuer2File};
  if (!BACnetStack_SetBACnetSCCertificateFileObjects(device, kScNetworkPort, true, CertStore::kOperationalFile, true,
                                                     CertStore::kCsrFile, kIssuers, std::size(kIssuers))) {
    return PrintFailure("Error: Failed to bind Network Port %u's SC certificate File objects.\n", kScNetworkPort);
  }
  // The binding is a pending change of the Network Port until it is activated here.
  return BACnetStack_ActivateNetworkPortPendingChanges(device, kScNetworkPort) ||
         PrintFailure("Error: Failed to activate Network Port %u's SC certificate File objects.\n", kScNetworkPort);
}

bool JoinOtherHub(const EffectiveSettings& settings) {
  const std::string& primary = settings.hubUri;
  const std::string& failover = settings.failoverUri;
  // No primary hub means no connector, which is a valid setup and not a failure. A failover given
  // without a primary is ignored.
  if (primary.empty()) return true;
  // A length that wrapped would turn an overlong URI into a valid beginning of it.
  const auto lengthOf = [](const std::string& uri) {
    // A URI of 65546 bytes would wrap to a length of 10; here it is passed as 65535.
    return static_cast<uint16_t>(std::min<size_t>(uri.size(), UINT16_MAX));
  };
  const auto vmac = settings.HubConnectorVmac();
  if (!BACnetStack_SetBACnetSCHubConnector(settings.deviceInstance, kScNetworkPort, vmac.data(), vmac.size(),
                                           primary.data(), lengthOf(primary), failover.data(), lengthOf(failover))) {
    return PrintFailure("Error: Failed to configure the BACnet/SC hub connector (%s).\n",
                        settings.hubUrisGiven.c_str());
  }
  // The temporary string with the failover lives until the end of the full expression, so its
  // c_str() stays valid while printf runs.
  std::printf("FYI: BACnet/SC hub CONNECTOR is CONFIGURED on Network Port %u, dialing primary hub %s%s.\n",
              kScNetworkPort, primary.c_str(), failover.empty() ? "" : (" (failover " + failover + ")").c_str());
  return true;
}

// Description is optional in BACnet, so it has to be enabled object by object. The texts
// themselves are served on request by ObjectDescription in HubProperties.cpp, which has to know
// the objects enabled here.
bool EnableDescriptions(uint32_t device) {
  const auto enable = [&](BACnetObjectIdentifier object) {
    const auto type = static_cast<uint16_t>(object.GetObjectType());
    return BACnetStack_SetPropertyEnabled(device, type, object.GetInstance(),
                                          static_cast<uint32_t>(PropertyId::description), true) ||
           PrintFailure("Error: Failed to enable Description on object type %u instance %u.\n", type,
                        object.GetInstance());
  };
  return enable({ObjectType::device, device}) && enable(kAnalogInput) &&
         enable({ObjectType::networkPort, kScNetworkPort}) && std::ranges::all_of(kFiles, [&](const auto& file) {
           return enable({ObjectType::file, file.instance});
         });
}

}  // namespace

HubContext& HostedHub() { return *hostedHub; }

bool BuildHubDevice(HubContext& hub) {
  // Has to come first: RegisterTransportCallbacks already calls HostedHub to hand over the stack
  // glue.
  hostedHub = &hub;
  BACnetStack_RegisterCallbackGetSystemTime(GetSystemTime);
  // Devices can send bad messages far faster than anyone reads about them.
  QVRLog::LimitPeerDrivenLogLines(std::chrono::steady_clock::now);
  RegisterTransportCallbacks();
  RegisterPropertyCallbacks();
  RegisterCertificateProcedures();

  const EffectiveSettings& settings = hub.settings;
  const uint32_t device = settings.deviceInstance;
  if (!BACnetStack_AddDevice(device)) return PrintFailure("Error: Failed to add the Device %u.\n", device);
  if (!EnableServices(device) || !AddAnalogInput(device) || !AddHubPort(settings) || !SetCompatibility(settings) ||
      !AddCertificateFiles(device) || !JoinOtherHub(settings) || !EnableDescriptions(device)) {
    return false;
  }

  Log(LogLevel::success,
      "Device %u (\"%s\") ready. Vendor ID %u. Press 'h' for help, 'm' for a health/metrics snapshot.", device,
      settings.deviceName.c_str(), kVendorIdentifier);
  // Until the hub has a certificate of its own, no device can connect.
  std::error_code error;
  // The overload with an error code does not throw: a path that is missing or cannot be examined
  // counts as no certificate. That changes only the hint below and not the result, since a
  // certificate can be installed while the hub runs.
  const bool hasCertificate = std::filesystem::is_regular_file(hub.certificates.Paths().opr, error);
  std::printf(
      "FYI: BACnet/SC hub function is CONFIGURED on Network Port %u (BACnet SC), accept URI %s. Certificates: "
      "%s.%s\n",
      kScNetworkPort, settings.AcceptUri().c_str(), settings.certDir.c_str(),
      hasCertificate ? ""
                     : " The hub has no certificate yet: see the manual, section 3 \"Getting the hub's "
                       "certificate\".");
  return true;
}
