#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

/// What the configuration file says: a setting is empty until the file sets it.
struct HubSettings {
  /// Why loading failed; empty when the file could not be opened, and after a successful load.
  std::string error;
  /// Where the file last set each key: "<path>:<line number>".
  std::map<std::string, std::string, std::less<>> places;

  std::optional<uint32_t> deviceId;
  std::optional<std::string> deviceName;
  std::optional<uint32_t> scNetworkNumber;
  std::optional<std::string> logFile;
  std::optional<uint32_t> logMaxSizeMb;
  std::optional<uint32_t> logMaxFiles;
  std::optional<uint32_t> scPort;
  std::optional<std::string> scCertDir;
  std::optional<std::string> scHubUri;
  std::optional<std::string> scFailoverUri;
  std::optional<std::string> dccPassword;
  std::optional<std::string> scKeyPassword;
  std::optional<std::string> httpUploadToken;
  std::optional<std::string> feedbackSigningKey;
  std::optional<uint32_t> httpPort;
  std::optional<std::string> httpBind;
  std::optional<std::string> ipAddress;
  std::optional<bool> httpTls;
  std::optional<std::string> httpTlsCert;
  std::optional<std::string> httpTlsKey;
  std::optional<uint32_t> httpRateLimit;
  std::optional<uint32_t> httpRateLimitTotal;
  std::optional<uint32_t> scMaxHubConnections;
  std::optional<uint32_t> scRateLimit;
  std::optional<uint32_t> scRateLimitTotal;
  std::optional<bool> scAcceptHubWithoutHello;
  std::optional<bool> scAcceptDeviceWithoutHello;
  std::optional<bool> scSendWithoutHello;
  std::optional<bool> logMessages;
  std::optional<bool> checkForUpdates;
};

/// Reads a file of "key = value" lines. A line with no "=" or an unknown key is logged as a warning and skipped; a file
/// that cannot be read, a value that its key cannot take and an overlong dcc-password fail the load.
bool LoadConfigFile(const std::string& path, HubSettings& settings);
