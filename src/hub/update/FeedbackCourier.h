#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hub/update/FeedbackSettings.h"
#include "platform/HttpsClient.h"

struct FeedbackOutcome {
  bool sent = false;
  std::string message;  // For the person who wrote the feedback.
};

// Signs a message and posts it to the service, so that the service can tell it comes from a hub and is fresh.
// When the service refuses it because this computer's clock is off, it is signed once more with the service's time.
class FeedbackCourier {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  FeedbackCourier(HttpsSendFunction send, WallClock clock) : send_(std::move(send)), clock_(std::move(clock)) {}

  // Blocks for up to two requests.
  FeedbackOutcome Deliver(const std::string& text, const FeedbackSettings& settings);

 private:
  int64_t ClockSeconds() const;

  // Empty when the message could not be signed.
  std::optional<HttpsClientResult> SignAndPost(const std::string& text, const FeedbackSettings& settings,
                                               const std::string& sessionId) const;

  // True when the answer is a refusal that the clock explains, which the offset from now on allows for.
  bool AdoptServiceTime(const HttpsClientResult& answer);

  HttpsSendFunction send_;
  WallClock clock_;
  std::atomic<int64_t> clockOffset_ = 0;  // Seconds added to every time stamp, for the rest of the run.
};
