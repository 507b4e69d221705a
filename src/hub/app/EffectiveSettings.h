#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/Product.h"
#include "hub/app/SettingLimits.h"
#include "platform/NetworkAdapters.h"

class CommandLine;
struct HubSettings;

/// An adapter named by --ip-address or ip-address that the hub passed over, since this computer has none of that name.
struct PassedOverAdapter {
  std::string setting;  ///< As given, and where: `ip-address = eth9` in the configuration file "/etc/hub.conf".
  std::string reason;   ///< Why, then "\n    " before each of this computer's adapters.
};

/// What the hub runs with: the command line, else the configuration file, else the default given here.
struct EffectiveSettings {
  std::string configPath;  ///< --config, made absolute; empty without one.
  /// Where the configuration file set each key that the command line leaves as it is: "<path>:<line number>".
  std::map<std::string, std::string, std::less<>> filePlaces;

  uint32_t deviceInstance = kDefaultDeviceInstance;
  std::string deviceName = kProgramDisplayName;
  uint16_t networkNumber = 0;  ///< 0: not set.

  std::string dccPassword;
  std::string keyPassword;
  std::string uploadToken;
  std::string feedbackSigningKey;

  uint16_t scPort = 4443;
  bool scPortIsDefault = true;
  std::string certDir = "./certs";
  std::optional<NetworkAdapter> chosenAdapter;  ///< The one named by --ip-address.
  std::string certHubUri;                       ///< Empty: `DefaultHubUri`.
  std::optional<PassedOverAdapter> passedOverAdapter;

  std::string hubUri;
  std::string failoverUri;
  std::string hubUrisGiven;  ///< Where they were set, for a message that refuses them: "sc-hub-uri at hub.conf:4".
  uint16_t maxHubConnections = kDefaultMaxHubConnections;
  uint64_t stageTimeoutSeconds = kMaxStageTimeoutSeconds;
  uint16_t rateLimit = kDefaultRateLimit;  ///< Attempts a second; 0: no limit.
  uint16_t rateLimitTotal = kDefaultRateLimitTotal;
  bool acceptHubWithoutHello = false;
  bool acceptDeviceWithoutHello = false;
  bool sendWithoutHello = false;
  bool logMessages = false;

  uint16_t httpPort = 8080;
  std::string httpBind = "127.0.0.1";
  bool httpTls = false;
  std::string httpTlsCert;                         ///< Empty: the hub's operational certificate.
  std::string httpTlsKey;                          ///< Empty: the hub's key.
  uint16_t httpRateLimit = kDefaultHttpRateLimit;  ///< Connection attempts a second; 0: no limit.
  uint16_t httpRateLimitTotal = kDefaultHttpRateLimitTotal;

  bool checkForUpdates = true;
  std::string updateBaseUrl;

  std::array<uint8_t, 16> DeviceUuid() const;
  std::array<uint8_t, 6> HubConnectorVmac() const;
  std::string AcceptUri() const;
};

// The settings are resolved in two rounds, because the one-shot tools need only the first. Each round prints what
// is wrong before it returns false.

/// Who the hub is and where its certificates are.
bool ResolveIdentitySettings(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings);

/// How the hub serves: connections, limits, the web server and the update check.
bool ResolveServingSettings(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings);

/// The update service's address: the environment's VORNHOLT_UPDATE_BASE_URL, else the one this build was made with.
/// Empty when there is none, and then nothing is ever asked or sent.
std::string UpdateServiceUrl();
