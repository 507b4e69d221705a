/*
 * Turns the text of the configuration file into `HubSettings`. `LoadConfigFile` reads the file in
 * one piece, cuts it into lines and hands each to `ApplyLine`, which looks the key up in the table
 * `kKeys` and lets `std::visit` pick the `Assignment` overload for that key's rule. The rule
 * writes through a pointer to member, so a further setting of a known kind takes one line in the
 * table. A refusal travels back as false with its reason in `settings.error`, and ends the load at
 * that line. The warnings about secrets come last, since they compare settings that may stand on
 * different lines.
 */
#include "hub/app/HubSettings.h"

#include <algorithm>
#include <variant>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/CommandLine.h"
#include "hub/app/SettingLimits.h"
#include "platform/FileReading.h"

namespace {

// 1 << 20 is 1048576 bytes; the message about a larger file shifts it back by 20 and so says 1
// MiB.
constexpr uint64_t kMaxConfigFileSize = 1 << 20;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// `setting` names the field to fill, and a number outside `low` to `high` fails the load, with
// both bounds quoted in the error.
struct Number {
  std::optional<uint32_t> HubSettings::*setting;
  uint32_t low;
  uint32_t high;
};
struct Text {
  std::optional<std::string> HubSettings::*setting;
};
/// A text for which an empty value means the default.
struct NonEmptyText : Text {};
/// A text that no message may show.
struct Secret : Text {};
struct Boolean {
  std::optional<bool> HubSettings::*setting;
};
// Keeps the key known, so that an old file still loads and gets a warning that says why the line
// has no effect, not the one for an unrecognised key.
struct Removed {};

// The type held in `rule` chooses the overload of `Assignment`. `NonEmptyText` and `Secret` derive
// from `Text`, so without an overload of their own they would still compile and be handled as a
// `Text`, whose warning shows the value.
struct Key {
  const char* name;
  std::variant<Number, Text, NonEmptyText, Secret, Boolean, Removed> rule;
};

// Names are in lower case, which `WithoutSecret` relies on when it compares them with a line in
// lower case. The inner braces of `NonEmptyText` and `Secret` fill their base, `Text`.
constexpr Key kKeys[] = {
    {"device-id", Number{&HubSettings::deviceId, 0, kMaxDeviceInstance}},
    {"device-name", NonEmptyText{{&HubSettings::deviceName}}},
    {"sc-network-number", Number{&HubSettings::scNetworkNumber, 1, kMaxNetworkNumber}},
    {"log-file", NonEmptyText{{&HubSettings::logFile}}},
    {"log-max-size-mb", Number{&HubSettings::logMaxSizeMb, 1, kMaxLogSizeMb}},
    {"log-max-files", Number{&HubSettings::logMaxFiles, 0, kMaxLogFiles}},
    {"sc-port", Number{&HubSettings::scPort, 1, UINT16_MAX}},
    {"sc-cert-dir", Text{&HubSettings::scCertDir}},
    {"sc-hub-uri", Text{&HubSettings::scHubUri}},
    {"sc-failover-uri", Text{&HubSettings::scFailoverUri}},
    {"dcc-password", Secret{{&HubSettings::dccPassword}}},
    {"sc-key-password", Secret{{&HubSettings::scKeyPassword}}},
    {"http-upload-token", Secret{{&HubSettings::httpUploadToken}}},
    {"feedback-signing-key", Secret{{&HubSettings::feedbackSigningKey}}},
    {"http-port", Number{&HubSettings::httpPort, 1, UINT16_MAX}},
    {"http-bind", Text{&HubSettings::httpBind}},
    {"ip-address", Text{&HubSettings::ipAddress}},
    {"http-tls", Boolean{&HubSettings::httpTls}},
    {"http-tls-cert", Text{&HubSettings::httpTlsCert}},
    {"http-tls-key", Text{&HubSettings::httpTlsKey}},
    {"http-rate-limit", Number{&HubSettings::httpRateLimit, 0, UINT16_MAX}},
    {"http-rate-limit-total", Number{&HubSettings::httpRateLimitTotal, 0, UINT16_MAX}},
    {"sc-max-hub-connections", Number{&HubSettings::scMaxHubConnections, 1, UINT16_MAX}},
    {"sc-rate-limit", Number{&HubSettings::scRateLimit, 0, UINT16_MAX}},
    {"sc-rate-limit-total", Number{&HubSettings::scRateLimitTotal, 0, UINT16_MAX}},
    {"sc-accept-hub-without-hello", Boolean{&HubSettings::scAcceptHubWithoutHello}},
    {"sc-accept-device-without-hello", Boolean{&HubSettings::scAcceptDeviceWithoutHello}},
    {"sc-send-without-hello", Boolean{&HubSettings::scSendWithoutHello}},
    {"log-messages", Boolean{&HubSettings::logMessages}},
    {"check-for-updates", Boolean{&HubSettings::checkForUpdates}},
    {"port", Removed{}},
    {"bacnet-ip", Removed{}},
    {"ip-network-number", Removed{}},
};

/// A mistyped line may hold a secret after its key, so only that key is shown of it.
std::string WithoutSecret(const std::string& text) {
  const std::string lower = ToLower(text);
  for (const Key& key : kKeys) {
    const std::string_view name = key.name;
    // The comparison is by prefix, as there may be no "=" to end the key. The line "DCC-Password
    // abc" is shown as "DCC-Password", in the spelling of the file.
    if (std::holds_alternative<Secret>(key.rule) && lower.starts_with(name)) return text.substr(0, name.size());
  }
  return text;
}

/// One "key = value" line, applied to the settings by the rule of its key. A value that its key cannot take stops the
/// load: going on without it would run the hub with another setting than the one the file names, perhaps as another
/// device.
struct Assignment {
  // `settings` and `place` are references, so an `Assignment` must not outlive the call of
  // `ApplyLine` that makes it. They also let the const overloads change the settings.
  HubSettings& settings;
  const std::string& place;
  std::string key;
  std::string value;

  bool operator()(const Number& rule) const {
    if (const auto number = ParseDecimal(value, rule.low, rule.high)) {
      settings.*rule.setting = static_cast<uint32_t>(*number);
      return true;
    }
    return Refuse(Format("%u..%u", rule.low, rule.high), Format("a number from %u to %u", rule.low, rule.high));
  }

  bool operator()(const Text& rule) const {
    // An empty value is stored as an empty text, which differs from a setting that the file leaves
    // out.
    settings.*rule.setting = value;
    WarnOfTrailingComment();
    return true;
  }

  bool operator()(const NonEmptyText& rule) const {
    // An empty value also undoes an earlier line: after "device-name = A" and then "device-name
    // =", the setting is unset again.
    settings.*rule.setting = value.empty() ? std::nullopt : std::optional(value);
    WarnOfTrailingComment();
    return true;
  }

  bool operator()(const Secret& rule) const {
    settings.*rule.setting = value;
    // What follows the "#" is not shown: it is part of the secret.
    if (!CommentAdvice().empty()) {
      Log(LogLevel::warning,
          "config file %s: %s holds \"#\" after a space, which is part of it as written: \"#\" starts a comment only "
          "at the start of a line. Put a comment on a line of its own.",
          place.c_str(), key.c_str());
    }
    return true;
  }

  bool operator()(const Boolean& rule) const {
    // `has_value()` asks whether the word was understood, not what it means: a word for false
    // takes this branch too.
    if (const auto isOn = ParseOnOffWord(value); isOn.has_value()) {
      settings.*rule.setting = isOn;
      return true;
    }
    return Refuse("true or false", "true or false (or on/off, yes/no, 1/0)");
  }

  bool operator()(const Removed&) const {
    Log(LogLevel::warning,
        "config file %s: ignoring \"%s\" - BACnet/IP was removed in version 1.1.0; the hub is reachable only over "
        "BACnet/SC. Delete this line.",
        place.c_str(), key.c_str());
    return true;
  }

 private:
  /// An empty value sets nothing and is only warned of, as a key that is not there would be.
  bool Refuse(const std::string& range, const std::string& wanted) const {
    // Returning true lets the load go on, and the setting keeps what an earlier line gave it.
    if (value.empty()) {
      Log(LogLevel::warning, "config file %s: ignoring \"%s = \" (want %s).", place.c_str(), key.c_str(),
          range.c_str());
      return true;
    }
    // The value is shown in full, so a rule for secrets must not end here. For "device-id = 5 #
    // main" the value is "5 # main", which is no number, and the advice added at the end tells
    // why.
    settings.error = Format("config file %s: \"%s = %s\" is not %s.%s", place.c_str(), key.c_str(), value.c_str(),
                            wanted.c_str(), CommentAdvice().c_str());
    return false;
  }

  /// A text may hold "#" (a device name "Plant #2"), so it is taken as written, but a comment that lands in it is told.
  void WarnOfTrailingComment() const {
    if (const std::string advice = CommentAdvice(); !advice.empty()) {
      Log(LogLevel::warning, "config file %s: %s is \"%s\", as written.%s", place.c_str(), key.c_str(), value.c_str(),
          advice.c_str());
    }
  }

  std::string CommentAdvice() const {
    // The search starts at 1 so that `hash - 1` is a valid index; a "#" that opens the value is
    // therefore not reported. In "a#b #c" the "#" at 1 follows a letter and is passed over, while
    // the one at 4 follows a space, so the advice quotes "#c".
    size_t hash = value.find('#', 1);
    while (hash != std::string::npos && value[hash - 1] != ' ' && value[hash - 1] != '\t')
      hash = value.find('#', hash + 1);
    if (hash == std::string::npos) return {};
    return Format(" \"#\" starts a comment only at the start of a line: put \"%s\" on a line of its own.",
                  value.substr(hash).c_str());
  }
};

/// Applies a trimmed line; `place` is "<path>:<line number>". False when the line sets a value that cannot be used.
bool ApplyLine(const std::string& line, const std::string& place, HubSettings& settings) {
  // A line that starts with "=" has no key and is skipped without a warning, like a comment or a
  // blank line.
  if (line.empty() || line.starts_with('#') || line.starts_with('=')) return true;

  const size_t equals = line.find('=');
  if (equals == std::string::npos) {
    Log(LogLevel::warning, "config file %s: ignoring line with no \"=\": \"%s\".", place.c_str(),
        WithoutSecret(line).c_str());
    return true;
  }

  // The line is split at its first "=", so a value may hold more of them: "sc-key-password = ab=="
  // gives the value "ab==".
  const Assignment assignment{settings, place, TrimSpaces(line.substr(0, equals)), TrimSpaces(line.substr(equals + 1))};
  // The comparison is between texts, as `assignment.key` is a `std::string`, and it heeds case:
  // "Device-ID" is not found and is warned of as unrecognised.
  const Key* const key = std::ranges::find(kKeys, assignment.key, &Key::name);
  if (key == std::end(kKeys)) {
    Log(LogLevel::warning, "config file %s: ignoring unrecognised key \"%s\".", place.c_str(),
        WithoutSecret(assignment.key).c_str());
    return true;
  }
  // A key that is set twice keeps the place of its later line.
  settings.places[key->name] = place;
  return std::visit(assignment, key->rule);
}

bool HasContent(const std::optional<std::string>& text) { return text && !text->empty(); }

/// Whether more than the file's owner may read it.
bool CheckConfigFileAccess(const std::string& path) { return IsReadableByOthers(path); }

void WarnAboutSecrets(const char* path, const HubSettings& settings) {
  // An optional without a value does not equal an empty text, so a file that leaves the key out
  // gets no warning here.
  if (settings.dccPassword == "") {
    Log(LogLevel::warning,
        "config file \"%s\": dcc-password is empty, so DeviceCommunicationControl and ReinitializeDevice need no "
        "password.",
        path);
  }
  if (settings.httpUploadToken == "") {
    Log(LogLevel::warning, "config file \"%s\": http-upload-token is empty, so POST /certs/<slot> stays disabled.",
        path);
  }
  const bool holdsSecret = HasContent(settings.dccPassword) || HasContent(settings.scKeyPassword) ||
                           HasContent(settings.httpUploadToken) || HasContent(settings.feedbackSigningKey);
  // The access check comes second, so a file that holds no secret is not checked for who may read
  // it.
  if (holdsSecret && CheckConfigFileAccess(path)) {
    Log(LogLevel::warning,
        "config file \"%s\" sets a password or token and appears readable by more than its owner/Administrators. "
        "Restrict its permissions: Windows - \"icacls %s /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F "
        "%%USERNAME%%:F\" (keeps SYSTEM, the service account, and Administrators); Linux/macOS - \"chmod 600 %s\". "
        "See the manual (manual.pdf: on the hub's web page, and in share/doc/BACnetSCHub where the hub is "
        "installed), section 5 \"Settings\", \"Configuration file\".",
        path, path, path);
  }
  // `HasContent` is needed because two unset or two empty settings also compare equal, and those
  // are no shared secret.
  if (HasContent(settings.dccPassword) && settings.dccPassword == settings.httpUploadToken) {
    Log(LogLevel::warning,
        "config file \"%s\": http-upload-token is the same as dcc-password. Use a different secret for each.", path);
  }
}

}  // namespace

// After a false return, `settings` still holds what the lines before the failing one set.
bool LoadConfigFile(const std::string& path, HubSettings& settings) {
  std::string content;
  switch (const ReadFailure failure = ReadRegularFile(path, content, kMaxConfigFileSize)) {
    case ReadFailure::none:
      break;
    case ReadFailure::notRegular:
      settings.error = "--config file " + ReadFailureText(failure, path) + ".";
      return false;
    case ReadFailure::tooLarge:
      settings.error = Format("--config file \"%s\" is larger than %u MiB, far more than any settings take.",
                              path.c_str(), static_cast<unsigned>(kMaxConfigFileSize >> 20));
      return false;
    // `error` stays as it was, so the caller can tell a file that could not be read from one that
    // was refused with a reason.
    default:
      return false;
  }

  std::string_view unread = content;
  // Editors on Windows like to start a UTF-8 file with a byte-order mark, which would join the first key.
  if (unread.starts_with(kUtf8ByteOrderMark)) unread.remove_prefix(kUtf8ByteOrderMark.size());
  for (size_t lineNumber = 1; !unread.empty(); ++lineNumber) {
    const std::string_view line = unread.substr(0, unread.find('\n'));
    // The 1 is for the line break, which the last line may lack. With "a=1\nb=2" the first turn
    // removes 4 characters; the second has 3 left and must not remove more than those.
    unread.remove_prefix(std::min(line.size() + 1, unread.size()));
    const std::string place = Format("%s:%zu", path.c_str(), lineNumber);
    if (!ApplyLine(TrimSpaces(line), place, settings)) return false;

    // Checked after each line, not once at the end, so that `place` still names the line that set
    // the password.
    if (settings.dccPassword && settings.dccPassword->size() > kMaxDccPasswordLength) {
      settings.error = Format(
          "config file %s: dcc-password is %zu characters; BACnet allows at most %u (DeviceCommunicationControl / "
          "ReinitializeDevice password).",
          place.c_str(), settings.dccPassword->size(), kMaxDccPasswordLength);
      return false;
    }
  }
  WarnAboutSecrets(path.c_str(), settings);
  return true;
}
