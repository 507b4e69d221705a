#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// On/off words, in any letter case: on, true, yes and 1; off, false, no and 0.
std::optional<bool> ParseOnOffWord(std::string_view word);

/// The program's arguments, without its own name. An option's value is always the next argument.
///
/// A text option takes its first occurrence. A numeric one takes its first valid occurrence and prints a warning for
/// each invalid one before it.
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  /// Whether every argument is acceptable. The first one that is not is reported on standard error.
  bool CheckKnownOptions() const;

  bool HasSwitch(std::string_view name) const;

  /// The value of every occurrence, in order.
  std::vector<std::string> OptionValues(std::string_view name) const;

  /// The value, or the fallback when it is missing or empty.
  std::string OptionText(std::string_view name, const std::string& fallback = {}) const;

  /// On when the switch is given without an on/off word.
  bool OptionOnOff(std::string_view name, bool fallback) const;

  uint32_t OptionRangedUInt(const char* name, uint32_t low, uint32_t high, uint32_t fallback) const;
  uint16_t OptionUInt16(const char* name, uint16_t fallback) const;
  uint16_t OptionNonZeroUInt16(const char* name, uint16_t fallback) const;
  uint32_t GetDeviceInstance(uint32_t fallback) const;

  std::string FindConfigOption() const { return OptionText("--config"); }

  /// Gives every occurrence of an option another value.
  void ReplaceValues(std::string_view name, const std::string& value);

 private:
  std::optional<uint32_t> FirstValidNumber(const char* name, uint32_t low, uint32_t high,
                                           const std::string& warningEnd) const;
  uint32_t NumberNamingFallback(const char* name, uint32_t low, uint32_t high, uint32_t fallback) const;

  std::vector<std::string> arguments_;
};
