#include "stack/encoding/codec/Reporter.h"

#include <string>
#include <string_view>

namespace QVRBACnetStack {
inline namespace codec {
namespace {

// The texts are data, which no compiler checks, so they never reach printf as a format.
std::string Expand(std::string_view text, std::string_view className, Numbers numbers) {
  std::string line;
  uint64_t number = numbers.value;
  while (!text.empty()) {
    if (text.starts_with("%s")) {
      line += className;
      text.remove_prefix(2);
    } else if (text.starts_with("%u")) {
      line += std::to_string(number);
      number = numbers.index;
      text.remove_prefix(2);
    } else {
      line += text.front();
      text.remove_prefix(1);
    }
  }
  return line;
}

}  // namespace

Failed Reporter::SayOfField(const char* own, const char* prefix, const char* logName, const char* general,
                            Numbers numbers) const {
  if (!own && logName) return Write(prefix, logName, numbers);
  return Say(own ? own : general, numbers);
}

Failed Reporter::Refuse(const Refusal& refusal, Reason usual, BACnetStackErrorContainer& error, Numbers numbers) const {
  Record(refusal.reason.kind == Reason::Kind::usual ? usual : refusal.reason, error);
  return Say(refusal.text, numbers);
}

Failed Reporter::Write(const char* text, const char* suffix, Numbers numbers) const {
  if (!text) return {};
  TryAllocate([&] {
    const std::string method = std::string("QVRBACnetStack::") + className_ + "::" + method_;
    Log(schema_.where)
        .Named(method.c_str())
        .OfKind(text, suffix)
        .Error("%s%s", Expand(text, schema_.name, numbers).c_str(), suffix);
  });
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
    case Reason::Kind::usual:
    case Reason::Kind::nothing:
      break;
  }
}

}  // namespace codec
}  // namespace QVRBACnetStack
