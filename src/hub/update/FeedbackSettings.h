#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The settings of the About area and of the feedback sender.
struct FeedbackSettings {
  std::string serviceUrl;
  std::string signingKey;  // Its characters are the HMAC key. Never logged, shown or sent.
  std::string version;
  std::string userAgent;
  int32_t timeoutMs = 15000;

  // Called on the main thread only. Either may be unset.
  std::function<std::string()> diagnosticsText;
  std::function<std::string()> aboutJson;

  bool CanSend() const { return !serviceUrl.empty() && !signingKey.empty(); }
};
