/*
 * Merges the command line, the configuration file and the defaults already held in
 * EffectiveSettings into one set of values. ResolveIdentitySettings must run first, on a fresh
 * object, because ResolveServingSettings compares its web port with the BACnet/SC port found in
 * the first round. Most helpers pass the file's value, or else the current setting, as the
 * fallback of a CommandLine getter, which is what gives the command line precedence. Errors that
 * end a round print their reason and return false; an adapter that cannot be found is only logged
 * and recorded.
 */
#include "hub/app/EffectiveSettings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/AdapterChoice.h"
#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/CommandLine.h"
#include "hub/app/HubSettings.h"
#include "hub/update/UpdateService.h"

namespace {

constexpr uint8_t kLoopbackNetwork = 127;

/// "config file <path>:<line>: " where the file set the key and the command line did not, else empty.
std::string FilePlace(const CommandLine& options, const HubSettings& file, std::string_view key,
                      std::string_view option) {
  const auto place = file.places.find(key);
  // An option given with an empty value counts as not given, just as OptionText falls back to the
  // file for it.
  if (place == file.places.end() || !options.OptionText(option).empty()) return {};
  // The trailing ": " lets an error message follow directly. Callers that put the place inside a
  // sentence cut off those two characters, so they depend on this exact ending.
  return "config file " + place->second + ": ";
}

bool ResolveDevice(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  // An empty --device-name falls back to the file or the default, but an empty device-name in the
  // file is kept and then refused below.
  settings.deviceName = options.OptionText("--device-name", file.deviceName.value_or(settings.deviceName));
  const std::string& name = settings.deviceName;
  const bool isUtf8 = IsValidUtf8(name);
  // The limit counts bytes, not characters: a letter such as "é" takes two bytes in UTF-8.
  if (name.empty() || name.size() > kMaxDeviceNameLength || !isUtf8) {
    std::printf(
        "Error: %sthe device name must be 1 to %u bytes of UTF-8 text (got %zu bytes%s).\n",
        FilePlace(options, file, "device-name", "--device-name").c_str(), kMaxDeviceNameLength, name.size(),
        isUtf8 ? "" : ", not valid UTF-8 - for a non-ASCII name, set device-name in a config file saved as UTF-8");
    return false;
  }

  // The fallback 0 lies outside the accepted range and means "not set", so it can never be
  // mistaken for a number that was asked for.
  settings.networkNumber =
      options.OptionRangedUInt("--sc-network-number", 1, kMaxNetworkNumber, file.scNetworkNumber.value_or(0));
  settings.deviceInstance = options.GetDeviceInstance(file.deviceId.value_or(settings.deviceInstance));
  return true;
}

// These four come from the file alone and default to empty. Only an empty dccPassword is worth a
// warning here, and the hub starts all the same.
void ResolveSecrets(const HubSettings& file, EffectiveSettings& settings) {
  settings.dccPassword = file.dccPassword.value_or("");
  settings.keyPassword = file.scKeyPassword.value_or("");
  settings.uploadToken = file.httpUploadToken.value_or("");
  settings.feedbackSigningKey = file.feedbackSigningKey.value_or("");
  if (!settings.dccPassword.empty()) return;

  Log(LogLevel::warning,
      "security: no dcc-password is set - any device connected to the hub can change the hub's certificates and "
      "trusted issuers over BACnet and stop the hub starting messages with DeviceCommunicationControl. Set "
      "dcc-password in the config file (manual, section 9 \"Security\").");
}

bool ResolveCertDir(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  // An empty value is not passed over here: it is usually an unset shell variable, and keys would land elsewhere.
  const std::vector<std::string> given = options.OptionValues("--sc-cert-dir");
  // The first occurrence decides, even when it is empty; the file is consulted only if the option
  // is absent altogether.
  settings.certDir = given.empty() ? file.scCertDir.value_or(settings.certDir) : given.front();
  if (!settings.certDir.empty()) return true;

  std::fprintf(stderr,
               "Error: %sthe certificate folder (--sc-cert-dir / sc-cert-dir) is empty. Use \".\" for the current "
               "folder.\n",
               given.empty() ? FilePlace(options, file, "sc-cert-dir", "--sc-cert-dir").c_str() : "");
  // The place in the file is named only when the option is absent, since otherwise the empty value
  // came from the command line.
  return false;
}

// The address only names the hub, in the URI that devices are told and in its certificate request: it listens on every
// adapter. So a name that no adapter has, perhaps one that is not up yet, is passed over like any value that makes no
// sense. The loopback adapter may be chosen, for a hub that only this computer dials.
void ResolveAdapter(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  // Kept apart from the file's value because the messages below word the two sources differently.
  const std::string onCommandLine = options.OptionText("--ip-address");
  const std::string wanted = onCommandLine.empty() ? file.ipAddress.value_or("") : onCommandLine;
  if (wanted.empty()) return;

  NetworkAdapter adapter;
  std::string error;
  if (!SelectAdapter(ListIPv4Adapters(Loopback::included), wanted, adapter, error)) {
    const std::string setting =
        onCommandLine.empty() ? Format("%signoring \"ip-address = %s\"",
                                       FilePlace(options, file, "ip-address", "--ip-address").c_str(), wanted.c_str())
                              : Format("ignoring \"--ip-address %s\"", wanted.c_str());
    Log(LogLevel::warning, "%s, as if it were not set - %s", setting.c_str(), error.c_str());
    // The page that gives devices the hub's URI says so too, with the file's whole path: that URI is not the one that
    // was asked for.
    const std::string given = onCommandLine.empty() ? Format("ip-address = %s in the configuration file \"%s\"",
                                                             wanted.c_str(), settings.configPath.c_str())
                                                    : Format("--ip-address %s on the command line", wanted.c_str());
    // Needs configPath, which ResolveIdentitySettings sets before it calls this function.
    // chosenAdapter stays empty in this case.
    settings.passedOverAdapter = {.setting = given, .reason = error};
    return;
  }
  // The whole 127.x.x.x range is loopback, so the first octet is enough to tell.
  const bool loopback = adapter.address[0] == kLoopbackNetwork;
  Log(LogLevel::info, "network adapter: %s%s%s", FormatAdapterLine(adapter).c_str(), adapter.up ? "" : " (DOWN)",
      loopback ? " - only this computer can dial it" : "");
  settings.chosenAdapter = adapter;
}

// "sc-hub-uri = ws://hub in config file hub.conf:4, --sc-failover-uri \"wss://other/\"".
std::string UrisGiven(const CommandLine& options, const HubSettings& file, const EffectiveSettings& settings) {
  // The uri members refer to the strings in settings, so hubUri and failoverUri must be resolved
  // before this function is called; an empty one is left out of the text.
  const struct {
    const char* key;
    const char* option;
    const std::string& uri;
  } uris[] = {{"sc-hub-uri", "--sc-hub-uri", settings.hubUri},
              {"sc-failover-uri", "--sc-failover-uri", settings.failoverUri}};
  std::string given;
  for (const auto& [key, option, uri] : uris) {
    if (uri.empty()) continue;
    const std::string place = FilePlace(options, file, key, option);
    if (!given.empty()) given += ", ";
    given += place.empty() ? Format("%s \"%s\"", option, uri.c_str())
                           : Format("%s = %s in %s", key, uri.c_str(), place.substr(0, place.size() - 2).c_str());
  }
  return given;
}

bool ResolveStageTimeout(const CommandLine& options, EffectiveSettings& settings) {
  const std::string text = options.OptionText("--stage-timeout");
  // A missing or empty value keeps the default.
  if (text.empty()) return true;

  const auto seconds = ParseDecimal(text, 1, kMaxStageTimeoutSeconds);
  // Beyond the range, the text must consist of digits alone, whatever else ParseDecimal may let
  // through. Unlike the other numeric options, a bad value here ends the start instead of falling
  // back with a warning.
  if (!seconds || text.find_first_not_of("0123456789") != std::string::npos) {
    std::fprintf(stderr, "Error: --stage-timeout expects 1 to %" PRIu64 " seconds, got \"%s\".\n",
                 kMaxStageTimeoutSeconds, text.c_str());
    return false;
  }
  settings.stageTimeoutSeconds = *seconds;
  return true;
}

// A switch on the command line can also turn off what the file turned on: with log-messages on in
// the file, "--log-messages off" gives false, and leaving the switch out gives true.
void ResolveSwitches(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  const auto isOn = [&](const char* name, std::optional<bool> inFile) {
    return options.OptionOnOff(name, inFile.value_or(false));
  };
  settings.acceptHubWithoutHello = isOn("--sc-accept-hub-without-hello", file.scAcceptHubWithoutHello);
  settings.acceptDeviceWithoutHello = isOn("--sc-accept-device-without-hello", file.scAcceptDeviceWithoutHello);
  settings.sendWithoutHello = isOn("--sc-send-without-hello", file.scSendWithoutHello);
  settings.logMessages = isOn("--log-messages", file.logMessages);
  settings.httpTls = isOn("--http-tls", file.httpTls);
}

void ResolveHttp(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  settings.httpPort = options.OptionNonZeroUInt16("--http-port", file.httpPort.value_or(settings.httpPort));
  const std::string bind = options.OptionText("--http-bind", file.httpBind.value_or(""));
  if (!bind.empty()) settings.httpBind = bind;
  settings.httpTlsCert = options.OptionText("--http-tls-cert", file.httpTlsCert.value_or(""));
  settings.httpTlsKey = options.OptionText("--http-tls-key", file.httpTlsKey.value_or(""));
  // Zero is allowed for both limits, where it means no limit; the port above must not be zero.
  settings.httpRateLimit =
      options.OptionUInt16("--http-rate-limit", file.httpRateLimit.value_or(settings.httpRateLimit));
  settings.httpRateLimitTotal =
      options.OptionUInt16("--http-rate-limit-total", file.httpRateLimitTotal.value_or(settings.httpRateLimitTotal));
}

// The web server binds its port before the hub function does, which would then find its own port taken.
bool CheckPortsDiffer(const CommandLine& options, const HubSettings& file, const EffectiveSettings& settings) {
  // Both ports are final here, whether given or default. With "sc-port = 8080" in the file and no
  // web port set, both are 8080, and the message names only the place of sc-port.
  if (settings.httpPort != settings.scPort) return true;
  std::string places;
  for (const auto& [key, option] : {std::pair{"http-port", "--http-port"}, std::pair{"sc-port", "--sc-port"}}) {
    if (const std::string place = FilePlace(options, file, key, option); !place.empty()) {
      places += Format(" %s is set in %s.", key, place.substr(0, place.size() - 2).c_str());
    }
  }
  std::fprintf(stderr,
               "Error: the web server (--http-port / http-port) and BACnet/SC (--sc-port / sc-port) are both set to "
               "port %u; each needs a port of its own. Change one of them.%s\n",
               settings.scPort, places.c_str());
  return false;
}

void ResolveUpdateCheck(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  // The switch can only turn the check off, and it wins over check-for-updates = true in the file.
  settings.checkForUpdates = !options.HasSwitch("--no-update-check") && file.checkForUpdates.value_or(true);
  settings.updateBaseUrl = UpdateServiceUrl();
}

}  // namespace

std::string UpdateServiceUrl() {
  const char* const fromEnvironment = std::getenv("VORNHOLT_UPDATE_BASE_URL");
  // A variable that is set but empty counts as unset, so it selects the built-in address and does
  // not disable the service.
  return WithoutTrailingSlashes(fromEnvironment && *fromEnvironment ? fromEnvironment : DefaultUpdateBaseUrl());
}

std::array<uint8_t, 16> EffectiveSettings::DeviceUuid() const {
  std::array<uint8_t, 16> uuid;
  // The text is exactly 16 characters, one for each octet. The array starts uninitialised, so a
  // shorter text would leave octets undefined and a longer one would write past its end.
  std::ranges::copy(std::string_view("SCHUB-DEMO-38902"), uuid.begin());

  // Hubs that join each other need different UUIDs and VMACs, so the instance is mixed into the last three octets.
  const uint32_t difference = deviceInstance ^ kDefaultDeviceInstance;
  // Device instances go up to 4194302, which fits in 22 bits, so three octets hold the whole
  // difference and two instances never give the same UUID. The default instance changes nothing.
  // Instance 389023 differs from the default 389022 by 1 in XOR, so only the last octet changes,
  // from 0x32 to 0x33.
  uuid[13] ^= static_cast<uint8_t>(difference >> 16);
  uuid[14] ^= static_cast<uint8_t>(difference >> 8);
  uuid[15] ^= static_cast<uint8_t>(difference);
  return uuid;
}

std::array<uint8_t, 6> EffectiveSettings::HubConnectorVmac() const {
  const auto uuid = DeviceUuid();
  std::array<uint8_t, 6> vmac;
  // The last six octets include the three that vary with the instance, so the VMAC differs between
  // instances as the UUID does.
  std::copy(uuid.end() - vmac.size(), uuid.end(), vmac.begin());
  return vmac;
}

std::string EffectiveSettings::AcceptUri() const { return Format("wss://0.0.0.0:%u/", scPort); }

bool ResolveIdentitySettings(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  if (const std::string path = options.FindConfigOption(); !path.empty()) {
    std::error_code error;
    // In /etc, "./conf/../hub.conf" becomes "/etc/hub.conf". If the current folder cannot be
    // found, the path is kept as it was typed.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    settings.configPath = error ? path : absolute.lexically_normal().string();
  }
  for (const auto& [key, place] : file.places) {
    // Options are named like their keys with "--" in front, but device-id belongs to --deviceID
    // and needs this exception.
    const std::string option = key == "device-id" ? "--deviceID" : "--" + key;
    if (!options.HasSwitch(option)) settings.filePlaces.emplace(key, place);
  }
  if (!ResolveDevice(options, file, settings)) return false;
  ResolveSecrets(file, settings);
  settings.scPort = options.OptionNonZeroUInt16("--sc-port", file.scPort.value_or(settings.scPort));
  const std::vector<std::string> givenPorts = options.OptionValues("--sc-port");
  // True when nobody asked for a port: the file has none, and --sc-port is absent or only given
  // empty. Asking for 4443 explicitly makes it false, although the number is the same.
  settings.scPortIsDefault =
      !file.scPort && std::ranges::all_of(givenPorts, [](const std::string& port) { return port.empty(); });
  settings.certHubUri = options.OptionText("--cert-hub-uri");
  if (!ResolveCertDir(options, file, settings)) return false;
  ResolveAdapter(options, file, settings);
  return true;
}

bool ResolveServingSettings(const CommandLine& options, const HubSettings& file, EffectiveSettings& settings) {
  settings.hubUri = options.OptionText("--sc-hub-uri", file.scHubUri.value_or(""));
  settings.failoverUri = options.OptionText("--sc-failover-uri", file.scFailoverUri.value_or(""));
  // Must follow the two lines above, since UrisGiven reads the resolved URIs.
  settings.hubUrisGiven = UrisGiven(options, file, settings);
  settings.maxHubConnections = options.OptionNonZeroUInt16(
      "--sc-max-hub-connections", file.scMaxHubConnections.value_or(settings.maxHubConnections));
  if (!ResolveStageTimeout(options, settings)) return false;

  settings.rateLimit = options.OptionUInt16("--sc-rate-limit", file.scRateLimit.value_or(settings.rateLimit));
  settings.rateLimitTotal =
      options.OptionUInt16("--sc-rate-limit-total", file.scRateLimitTotal.value_or(settings.rateLimitTotal));
  ResolveSwitches(options, file, settings);
  ResolveHttp(options, file, settings);
  ResolveUpdateCheck(options, file, settings);
  // Comes last because ResolveHttp has to settle the web port first.
  return CheckPortsDiffer(options, file, settings);
}
