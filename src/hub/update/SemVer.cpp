/*
 * Reads version texts and decides whether one is newer than another. ParseSemVer takes off a
 * leading v and the build part, then splits the rest into numbers and a pre-release.
 * IsNewerVersion compares the numbers first and looks at the pre-releases only when the numbers
 * are equal. When either text cannot be read, the answer is false.
 */
#include "hub/update/SemVer.h"

#include <algorithm>
#include <cctype>
#include <compare>
#include <tuple>
#include <vector>

namespace {

// Nine digits at most, so even 999999999 fits in uint32_t and std::stoul cannot overflow.
constexpr size_t kMaxNumberDigits = 9;

std::vector<std::string_view> SplitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t dot; (dot = text.find('.')) != std::string_view::npos; text.remove_prefix(dot + 1)) {
    parts.push_back(text.substr(0, dot));
  }
  // Even empty text gives one part, and "1..2" gives an empty one in the middle, which ParseSemVer
  // then refuses.
  parts.push_back(text);
  return parts;
}

bool IsNumeric(std::string_view part) {
  return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsIdentifier(std::string_view part) {
  return !part.empty() &&
         std::ranges::all_of(part, [](unsigned char byte) { return std::isalnum(byte) || byte == '-'; });
}

// Numbers come before words and compare by value, however long they are. Words compare in ASCII order.
std::tuple<bool, size_t, std::string_view> Precedence(std::string_view identifier) {
  if (!IsNumeric(identifier)) return {true, 0, identifier};
  while (identifier.starts_with('0')) identifier.remove_prefix(1);
  // Without leading zeros the longer number is the larger, so nothing is converted: 9 has length 1
  // and 10 has length 2.
  return {false, identifier.size(), identifier};
}

std::strong_ordering ComparePrereleaseIds(std::string_view first, std::string_view second) {
  const auto firstIds = SplitAtDots(first);
  const auto secondIds = SplitAtDots(second);
  // When one list is the beginning of the other, the shorter comes first: beta, beta.2, beta.11.
  return std::lexicographical_compare_three_way(
      firstIds.begin(), firstIds.end(), secondIds.begin(), secondIds.end(),
      [](std::string_view left, std::string_view right) { return Precedence(left) <=> Precedence(right); });
}

}  // namespace

std::optional<SemVer> ParseSemVer(std::string_view text) {
  if (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
  // Cut before the search for a dash, since the build part may contain one, as in 1.2.3+a-b.
  text = text.substr(0, text.find('+'));

  SemVer version;
  const size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    version.prerelease = text.substr(dash + 1);
    if (!std::ranges::all_of(SplitAtDots(version.prerelease), IsIdentifier)) return std::nullopt;
  }

  const auto parts = SplitAtDots(text.substr(0, dash));
  if (parts.size() > version.numbers.size()) return std::nullopt;
  for (size_t index = 0; index < parts.size(); ++index) {
    if (!IsNumeric(parts[index]) || parts[index].size() > kMaxNumberDigits) return std::nullopt;
    version.numbers[index] = static_cast<uint32_t>(std::stoul(std::string(parts[index])));
  }
  return version;
}

bool IsNewerVersion(std::string_view current, std::string_view latest) {
  const auto ours = ParseSemVer(current);
  const auto theirs = ParseSemVer(latest);
  if (!ours || !theirs) return false;
  if (ours->numbers != theirs->numbers) return ours->numbers < theirs->numbers;

  // A release outranks its pre-releases.
  if (ours->prerelease.empty()) return false;
  return theirs->prerelease.empty() || ComparePrereleaseIds(ours->prerelease, theirs->prerelease) < 0;
}
