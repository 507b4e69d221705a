/*
 * Looks options up in the flat list of arguments and turns their text into switches, on/off words
 * and numbers. CheckKnownOptions is the gate: it walks the list once, and KindOf and CheckArgument
 * decide how many arguments each option takes up. The getters search the list afresh on each call
 * and rely on that check, since they take whatever follows a name as its value. The numeric
 * getters share FirstValidNumber, which warns about a bad value and moves on instead of failing.
 */
#include "hub/app/CommandLine.h"

#include <algorithm>
#include <cstdio>

#include "common/Text.h"
#include "hub/app/SettingLimits.h"

namespace {

// The kind decides how many arguments an option takes up and what becomes of it: accepted, skipped
// with a warning so that an old command line still starts, or refused.
enum class OptionKind { withValue, onOff, bare, removed, removedWithValue, secret, unknown };

// The match is exact and respects letter case, so "--sc-port=4443" is unknown. An option missing
// from this table stops CheckKnownOptions, even if a getter elsewhere reads it.
OptionKind KindOf(std::string_view argument) {
  using enum OptionKind;
  static constexpr std::pair<std::string_view, OptionKind> kOptions[] = {
      {"--deviceID", withValue},
      {"--sc-port", withValue},
      {"--sc-cert-dir", withValue},
      {"--sc-hub-uri", withValue},
      {"--sc-failover-uri", withValue},
      {"--http-port", withValue},
      {"--http-bind", withValue},
      {"--http-tls-cert", withValue},
      {"--http-tls-key", withValue},
      {"--sc-max-hub-connections", withValue},
      {"--sc-rate-limit", withValue},
      {"--sc-rate-limit-total", withValue},
      {"--http-rate-limit", withValue},
      {"--http-rate-limit-total", withValue},
      {"--device-name", withValue},
      {"--sc-network-number", withValue},
      {"--log-file", withValue},
      {"--log-max-size-mb", withValue},
      {"--log-max-files", withValue},
      {"--config", withValue},
      {"--cert-hub-uri", withValue},
      {"--import-cari", withValue},
      {"--sc-keylog-file", withValue},
      {"--inspect", withValue},
      {"--stage-timeout", withValue},
      {"--ip-address", withValue},
      {"--http-tls", onOff},
      {"--sc-accept-hub-without-hello", onOff},
      {"--sc-accept-device-without-hello", onOff},
      {"--sc-send-without-hello", onOff},
      {"--log-messages", onOff},
      {"--generate-csr", bare},
      {"--migrate-certs", bare},
      {"--replace-issuers", bare},
      {"--service", bare},
      {"--install-service", bare},
      {"--uninstall-service", bare},
      {"--help", bare},
      {"-h", bare},
      {"/?", bare},
      {"--version", bare},
      {"--no-update-check", bare},
      {"--port", removedWithValue},
      {"--bacnet-ip", removedWithValue},
      {"--ip-network-number", removedWithValue},
      {"--xml", removed},
      {"--xmlLog", removed},
      {"--dcc-password", secret},
  };
  for (const auto& [name, kind] : kOptions) {
    if (name == argument) return kind;
  }
  return unknown;
}

/// Checks an argument, given the value that may follow it. The result is how many arguments the two make up; 0 when
/// the argument is refused.
size_t CheckArgument(const std::string& argument, const std::string* value) {
  const char* const name = argument.c_str();
  switch (KindOf(argument)) {
    case OptionKind::bare:
      return 1;
    case OptionKind::onOff:
      // The next argument is taken only when it is an on/off word: "--http-tls off" makes up two
      // arguments, while in "--http-tls extra" the switch is one and "extra" is then checked by
      // itself and refused.
      return value && ParseOnOffWord(*value).has_value() ? 2 : 1;
    case OptionKind::withValue:
      if (value) return 2;
      std::fprintf(stderr, "Error: %s needs a value.\n", name);
      return 0;
    case OptionKind::removed:
      std::fprintf(stderr,
                   "Warning: ignoring %s - it was removed. Use --log-messages for a line per message. Remove it from "
                   "the command line.\n",
                   name);
      return 1;
    case OptionKind::removedWithValue:
      std::fprintf(stderr,
                   "Warning: ignoring %s%s%s - BACnet/IP was removed in version 1.1.0; the hub is reachable only over "
                   "BACnet/SC. Remove it from the command line.\n",
                   name, value ? " " : "", value ? value->c_str() : "");
      // The value is skipped along with its option; left in place, the number in "--port 47808"
      // would be refused as an unknown argument.
      return value ? 2 : 1;
    case OptionKind::secret:
      std::fputs(
          "Error: --dcc-password is not accepted on the command line (it would show in process listings). Set "
          "dcc-password in a --config file instead.\n",
          stderr);
      return 0;
    case OptionKind::unknown:
      break;
  }
  std::fprintf(stderr, "Error: unknown %s \"%s\" - see --help.\n", argument.starts_with('-') ? "option" : "argument",
               name);
  return 0;
}

}  // namespace

std::optional<bool> ParseOnOffWord(std::string_view word) {
  const std::string lower = ToLower(word);
  if (lower == "on" || lower == "true" || lower == "yes" || lower == "1") return true;
  if (lower == "off" || lower == "false" || lower == "no" || lower == "0") return false;
  return std::nullopt;
}

bool CommandLine::CheckKnownOptions() const {
  for (size_t index = 0; index < arguments_.size();) {
    // Two dashes mark the next option, so "--sc-port --http-tls" leaves --sc-port without a value.
    // A single dash may begin a value, as in "-5".
    const bool hasValue = index + 1 < arguments_.size() && !arguments_[index + 1].starts_with("--");
    const size_t used = CheckArgument(arguments_[index], hasValue ? &arguments_[index + 1] : nullptr);
    if (used == 0) return false;
    index += used;
  }
  return true;
}

bool CommandLine::HasSwitch(std::string_view name) const {
  return std::ranges::find(arguments_, name) != arguments_.end();
}

std::vector<std::string> CommandLine::OptionValues(std::string_view name) const {
  std::vector<std::string> values;
  // Looking back from the second argument means that a name standing last yields no value, and
  // that an empty list needs no special case.
  for (size_t index = 1; index < arguments_.size(); ++index) {
    if (arguments_[index - 1] == name) values.push_back(arguments_[index]);
  }
  return values;
}

// Only the first occurrence counts: if it is empty the fallback is used, even when a later one has
// text.
std::string CommandLine::OptionText(std::string_view name, const std::string& fallback) const {
  const std::vector<std::string> values = OptionValues(name);
  return values.empty() || values.front().empty() ? fallback : values.front();
}

bool CommandLine::OptionOnOff(std::string_view name, bool fallback) const {
  // Whatever follows the switch is tried as a word. In "--http-tls --sc-port 4443" that is
  // "--sc-port", which is no on/off word, so the result is on; so it is when the switch stands
  // last.
  return HasSwitch(name) ? ParseOnOffWord(OptionText(name)).value_or(true) : fallback;
}

uint32_t CommandLine::OptionRangedUInt(const char* name, uint32_t low, uint32_t high, uint32_t fallback) const {
  return FirstValidNumber(name, low, high, "").value_or(fallback);
}

uint16_t CommandLine::OptionUInt16(const char* name, uint16_t fallback) const {
  // The cast loses nothing: a parsed number is at most UINT16_MAX and the fallback is already 16
  // bits wide.
  return static_cast<uint16_t>(NumberNamingFallback(name, 0, UINT16_MAX, fallback));
}

uint16_t CommandLine::OptionNonZeroUInt16(const char* name, uint16_t fallback) const {
  return static_cast<uint16_t>(NumberNamingFallback(name, 1, UINT16_MAX, fallback));
}

uint32_t CommandLine::GetDeviceInstance(uint32_t fallback) const {
  return NumberNamingFallback("--deviceID", 0, kMaxDeviceInstance, fallback);
}

void CommandLine::ReplaceValues(std::string_view name, const std::string& value) {
  for (size_t index = 1; index < arguments_.size(); ++index) {
    if (arguments_[index - 1] == name) arguments_[index] = value;
  }
}

std::optional<uint32_t> CommandLine::FirstValidNumber(const char* name, uint32_t low, uint32_t high,
                                                      const std::string& warningEnd) const {
  // With a range of 1..65535, "--sc-port 0 --sc-port 5000" warns about the 0 and returns 5000.
  // Values after the first valid one are not looked at, and each call prints its warnings again.
  for (const std::string& text : OptionValues(name)) {
    if (const auto number = ParseDecimal(text, low, high)) return static_cast<uint32_t>(*number);
    std::printf("Warning: ignoring invalid %s \"%s\" (want %u..%u)%s.\n", name, text.c_str(), low, high,
                warningEnd.c_str());
  }
  return std::nullopt;
}

uint32_t CommandLine::NumberNamingFallback(const char* name, uint32_t low, uint32_t high, uint32_t fallback) const {
  return FirstValidNumber(name, low, high, Format("; using %u", fallback)).value_or(fallback);
}
