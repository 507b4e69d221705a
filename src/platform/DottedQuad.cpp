#include "platform/DottedQuad.h"

#include <charconv>

std::optional<std::array<uint8_t, 4>> ParseDottedQuad(std::string_view text) {
  constexpr size_t kMaxDigits = 3;
  std::array<uint8_t, 4> octets{};
  for (size_t index = 0; index < octets.size(); ++index) {
    if (index > 0) {
      if (!text.starts_with('.')) return std::nullopt;
      text.remove_prefix(1);
    }
    // Of "1234" only "123" is taken, and the "4" then fails where a dot or the end must be.
    const std::string_view group = text.substr(0, kMaxDigits);
    const auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), octets[index]);
    // Refuses an empty group, a sign, and a value above 255.
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - group.data()));
  }
  if (!text.empty()) return std::nullopt;
  return octets;
}

std::string WithDecimalOctets(std::string_view host) {
  const auto octets = ParseDottedQuad(host);
  if (!octets) return std::string(host);
  std::string text;
  for (const uint8_t octet : *octets) text += std::to_string(octet) + ".";
  text.pop_back();
  return text;
}
