#include "stack/datalink/sc/AcceptRole.h"

#include "stack/datalink/sc/BACnetSCCommon.h"
#include "stack/encoding/Allocation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

// A time further off than a whole wait means that the clock has gone back.
bool IsDue(uint64_t retryTime, uint64_t now, uint64_t retrySeconds) {
  return retryTime <= now || retryTime > now + retrySeconds;
}

}  // namespace

bool AcceptRole::AddUri(std::string_view uri, const Names& names, const Host& host, const LogSite& site) {
  ClearRetryAllTime();
  if (uri.empty()) return site.Error("acceptUri is required");
  if (!BACnetSCCommon::HasWssScheme(uri)) return site.Error("%s acceptUri must use the wss scheme", names.capitalised);
  if (std::ranges::find(uris_, uri) != uris_.end()) return site.Error("duplicate %s acceptUri", names.lower);

  if (!TryAllocate([&] { uris_.emplace_back(uri); }))
    return site.Error("Out of memory adding the %s acceptUri", names.lower);
  const auto& startListening = host.callbacks.CallbackSCStartListening;
  if (!listening_ || !startListening || startListening(uri)) return true;
  // The host is asked again later for a URI that it refused; one that cannot be timed for that would never be listened
  // on, and is not kept.
  if (TryAllocate([&] { retryTimes_[uris_.back()] = host.callbacks.Now() + host.retrySeconds; })) return true;
  uris_.pop_back();
  return site.Error("Out of memory timing the next try to listen on a %s acceptUri", names.lower);
}

void AcceptRole::TakeBackUri(std::string_view uri, const BACnetStackCallbacks& callbacks) {
  const auto taken = std::ranges::find(uris_, uri);
  if (taken == uris_.end()) return;
  const bool isRefused = retryTimes_.erase(*taken) > 0;
  if (listening_ && !isRefused && callbacks.CallbackSCStopListening) callbacks.CallbackSCStopListening(uri);
  uris_.erase(taken);
}

bool AcceptRole::IsAcceptUriConnection(std::string_view connectionString) const {
  return std::ranges::any_of(uris_, [&](const std::string& uri) {
    constexpr std::string_view kClientMark = "|client=";
    if (!connectionString.starts_with(uri)) return false;
    const std::string_view rest = connectionString.substr(uri.size());
    return rest.empty() || (rest.size() > kClientMark.size() && rest.starts_with(kClientMark));
  });
}

bool AcceptRole::UpdateListening(const Host& host, uint64_t now) {
  if (listening_) return RetryRefusedUris(host, now);
  if (retryAllTime_ && !IsDue(*retryAllTime_, now, host.retrySeconds)) return false;
  return StartListening(host, now);
}

void AcceptRole::NoteFrameReceivedOn(std::string_view receivingUri, const Host& host) {
  if (retryAllTime_ && enabled_ && IsAcceptUriConnection(receivingUri)) StartListening(host, host.callbacks.Now());
}

bool AcceptRole::StartListening(const Host& host, uint64_t now) {
  const uint64_t retryTime = now + host.retrySeconds;
  for (const std::string& uri : uris_) {
    if (host.callbacks.CallbackSCStartListening(uri)) {
      listening_ = true;
    } else if (!TryAllocate([&] { retryTimes_[uri] = retryTime; })) {
      Log().Error(
          "Out of memory timing the next try to listen on acceptUri=[%s]; it is tried when listening starts again",
          EscapeForLog(uri).c_str());
    }
  }
  ClearRetryAllTime();
  if (listening_) return true;
  retryTimes_.clear();
  retryAllTime_ = retryTime;
  return false;
}

bool AcceptRole::RetryRefusedUris(const Host& host, uint64_t now) {
  bool started = false;
  for (auto entry = retryTimes_.begin(); entry != retryTimes_.end();) {
    auto& [uri, retryTime] = *entry;
    if (IsDue(retryTime, now, host.retrySeconds)) {
      if (host.callbacks.CallbackSCStartListening(uri)) {
        started = true;
        entry = retryTimes_.erase(entry);
        continue;
      }
      retryTime = now + host.retrySeconds;
    }
    ++entry;
  }
  return started;
}

void AcceptRole::StopListening(const BACnetStackCallbacks& callbacks) {
  if (listening_ && callbacks.CallbackSCStopListening) {
    for (const std::string& uri : uris_) callbacks.CallbackSCStopListening(uri);
  }
  listening_ = false;
  retryTimes_.clear();
  ClearRetryAllTime();
}

}  // namespace QVRBACnetStack
