#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/RevocationFile.h"
#include "hub/sc_transport/ScListenFailure.h"
#include "hub/sc_transport/ScTransportStats.h"
#include "hub/update/UpdateStatus.h"
#include "platform/NetworkAdapters.h"

// What the hub is. Fixed from start-up on.
struct HubIdentity {
  std::string productName;
  std::string version;
  std::string stackVersion;
  std::string commonVersion;
  std::string deviceName;
  uint32_t deviceInstance = 0;
  std::tm buildDate{};
};

// The facts behind every status answer, copied at one moment. The answers know the hub only through this record.
struct HubSnapshot {
  HubIdentity identity;
  std::chrono::system_clock::time_point now;
  uint64_t uptimeSeconds = 0;

  CertLayout::HubCertPaths certPaths;
  std::string certDir;     // as configured
  std::string hubOptions;  // what a tool run by hand needs to work on this folder (ToolArguments)
  bool stagedChanges = false;
  // The digest of the files that the listener's TLS was last set up from (CertLayout::TlsFilesDigest), and when;
  // empty before it was.
  std::string servedFilesDigest = {};
  std::chrono::system_clock::time_point servedSince = {};
  CertStore::RevocationFile revocation;
  std::vector<CertStore::UnreadRevocationList> unreadRevocationLists = {};  // under other names, not read

  bool listening = false;
  std::string listenUri;
  ScListenFailure listenFailure;
  std::string hubUri;                         // what devices are told to dial
  std::vector<NetworkAdapter> adapters = {};  // this computer's, loopback aside
  std::string connectorUri;                   // the hub that this one dials; empty when it dials none
  std::string connectorRefusal;               // why it could not even be dialled, while that holds
  uint32_t networkPortInstance = 0;
  uint32_t connectionsMax = 0;
  ScTransportStats stats;
  ScPeerList devices = std::make_shared<const std::vector<ScPeerInfo>>();

  bool keyLogOn = false;
  std::string keyLogPath;
  // sc-key-password does not unlock the hub's key, which the password typed at the start unlocked for this run.
  bool keyPasswordSettingWrong = false;
  bool dccPasswordSet = false;
  bool httpsOn = false;
  UpdateStatus update;
};

// "name (instance N)"
std::string DeviceText(const std::string& name, uint32_t instance);

// When a device connected, and for how long it has been.
std::string ConnectedSinceText(const ScPeerInfo& device);
std::string ConnectedForText(const ScPeerInfo& device, std::chrono::system_clock::time_point now);

// What the hub left out for a device that reads more slowly than it is sent: "left out: 12 broadcasts, 1 unicast";
// empty when nothing was.
std::string LeftOutText(const ScPeerInfo& device);

// The day on which the program was compiled.
std::tm BuildDate();
