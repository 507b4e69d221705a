/*
 * Brings up the parts of a hub in dependency order: certificates, transport, BACnet device, then
 * the web page and the update check. The parts share the HubContext, and later steps read what
 * earlier ones put there. Only a certificate folder that can't be claimed or a device that can't
 * be built makes WireHub return false; the reports about addresses and missing folders just log.
 */
#include "common/AdapterChoice.h"
#include "common/Log.h"
#include "hub/app/HubContext.h"
#include "hub/app/OwnNames.h"
#include "hub/app/RunHub.h"
#include "hub/app/Service.h"
#include "hub/app/TransportWiring.h"
#include "hub/app/UpdateWiring.h"
#include "hub/app/WebWiring.h"
#include "hub/app/device/HubDevice.h"
#include "hub/certs/Messages.h"
#include "platform/Files.h"

namespace {

void ReportAddressAndPort(const EffectiveSettings& settings) {
  IPv4Address address;
  IPv4Address mask;
  // The call only tests whether an address can be read; the values are not used. With a chosen
  // adapter there is no need to test.
  if (!settings.chosenAdapter && !QVRExampleHelper::GetLocalIPv4Address(address, mask)) {
    Log(LogLevel::warning,
        "could not read a local IPv4 address; the hub URI shown on the web page will name 127.0.0.1.");
  }
  if (settings.scPortIsDefault) {
    Log(LogLevel::info,
        "BACnet/SC port %u (the default; earlier versions used 47819 - set sc-port = 47819 or --sc-port 47819 if your "
        "devices still use that)",
        settings.scPort);
  }
}

void OpenCertificates(HubContext& hub) {
  const EffectiveSettings& settings = hub.settings;
  // Prompting for the key password is allowed only outside service mode, since a service has no
  // console where someone could answer.
  hub.certificates.Open({.folder = settings.certDir,
                         .deviceInstance = settings.deviceInstance,
                         .keyPassword = settings.keyPassword,
                         .mayPrompt = !IsServiceMode(),
                         .hubUri = CertificateHubUri(settings)});
}

// The tools say so and stop; the hub goes on, as it would for a new folder, and says where the files may be.
void WarnOfMissingCertFolder(const HubContext& hub) {
  const EffectiveSettings& settings = hub.settings;
  // Without a configuration file, or with the folder present, there is nothing to warn about.
  if (settings.configPath.empty() || IsFolder(settings.certDir)) return;
  const CertFolderProblem problem = FindCertFolderProblem(hub.commandLine, settings);
  if (problem.problem.empty()) return;
  // Run where the service would work, with no certificate folder anywhere in sight, this is a new hub.
  if (problem.firstStart) {
    Log(LogLevel::info,
        "certificates: the certificate folder \"%s\" does not exist yet, as before the hub's first request. Next: "
        "Vornholt-BACnet-SC-Hub %s --cert-hub-uri %s, with the address or name that devices will dial, makes the "
        "hub's key and its request in it (the manual, section 3). If the hub's certificates are elsewhere, set "
        "sc-cert-dir in %s.",
        settings.certDir.c_str(), ToolArguments(HubOptions(settings), "--generate-csr").c_str(),
        DefaultHubUri(settings).c_str(), settings.configPath.c_str());
    return;
  }
  Log(LogLevel::warning, "certificates: %s. %s", problem.problem.c_str(), problem.fix.c_str());
}

}  // namespace

bool WireHub(HubContext& hub) {
  hub.hubStartTime = std::chrono::steady_clock::now();
  ReportAddressAndPort(hub.settings);
  WarnOfMissingCertFolder(hub);
  // The claim comes before anything opens the folder, so a refused claim ends the start with the
  // certificates unopened.
  if (!hub.certificates.ClaimFolder(hub.settings.certDir)) return false;
  OpenCertificates(hub);
  ConfigureTransport(hub);
  if (!BuildHubDevice(hub)) return false;
  // Must come before StartWebServer, which reads these feedback settings back and extends them
  // with its hooks.
  ConfigureFeedback(hub);
  StartWebServer(hub);
  StartUpdateCheck(hub);
  return true;
}
