/*
 * Turns a schema's texts into error log lines and records why something was refused. Say,
 * SayOfField and Refuse all end in Write, which expands the text into a fixed stack buffer, logs
 * it and answers an empty Failed that callers can return at once. Record is separate, so a reason
 * can be stored without a line.
 */
#include "stack/encoding/codec/Reporter.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

namespace QVRBACnetStack {
inline namespace codec {
namespace {

// The texts are data, which no compiler checks, so they never reach printf as a format. Written into `line` without
// allocating, since a line may tell that memory ran out; cut at its end.
void Expand(std::span<char> line, std::string_view text, std::string_view className, Numbers numbers) {
  size_t used = 0;
  // One octet of the line is held back for the terminator, so `line` must not be empty: size() - 1
  // would wrap.
  const auto append = [&](std::string_view part) {
    const size_t taken = std::min(part.size(), line.size() - 1 - used);
    std::copy_n(part.begin(), taken, line.begin() + used);
    used += taken;
  };
  uint64_t number = numbers.value;
  while (!text.empty()) {
    if (text.starts_with("%s")) {
      append(className);
      text.remove_prefix(2);
    } else if (text.starts_with("%u")) {
      char digits[24];
      append({digits, static_cast<size_t>(
                          std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(number)))});
      // The first "%u" prints `value` and later ones print `index`: with {7, 2}, "tag %u at %u"
      // becomes "tag 7 at 2".
      number = numbers.index;
      text.remove_prefix(2);
    } else {
      append(text.substr(0, 1));
      text.remove_prefix(1);
    }
  }
  line[used] = '\0';
}

}  // namespace

Failed Reporter::SayOfField(const char* own, const char* prefix, const char* logName, const char* general,
                            Numbers numbers) const {
  // The log name is passed as the suffix, so placeholders in it are not expanded.
  if (!own && logName) return Write(prefix, logName, numbers);
  return Say(own ? own : general, numbers);
}

Failed Reporter::Refuse(const Refusal& refusal, Reason usual, BACnetStackErrorContainer& error, Numbers numbers) const {
  // Recording comes first and does not depend on the text, so a silent refusal still leaves its
  // reason.
  Record(refusal.reason.kind == Reason::Kind::usual ? usual : refusal.reason, error);
  return Say(refusal.text, numbers);
}

Failed Reporter::Write(const char* text, const char* suffix, Numbers numbers) const {
  if (!text) return {};
  char method[256];
  std::snprintf(method, sizeof method, "QVRBACnetStack::%s::%s", className_, method_);
  char line[256];
  Expand(line, text, schema_.name, numbers);
  Log(schema_.where).Named(method).OfKind(text, suffix).Error("%s%s", line, suffix);
  return {};
}

void Record(Reason reason, BACnetStackErrorContainer& error) {
  if (reason.keepsEarlier && error.IsSet()) return;
  switch (reason.kind) {
    case Reason::Kind::reject:
      error.SetReject(static_cast<RejectReason>(reason.code));
      break;
    case Reason::Kind::abort:
      error.SetAbort(static_cast<AbortReason>(reason.code));
      break;
    case Reason::Kind::error:
      error.SetError(reason.errorClass, static_cast<ErrorCode>(reason.code));
      break;
    // A `usual` that Refuse did not replace changes nothing here.
    case Reason::Kind::usual:
    case Reason::Kind::nothing:
      break;
  }
}

}  // namespace codec
}  // namespace QVRBACnetStack
