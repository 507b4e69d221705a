#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "hub/update/FeedbackCourier.h"
#include "hub/update/FeedbackForm.h"
#include "hub/update/FeedbackLimiter.h"
#include "hub/update/FeedbackSettings.h"

enum class FeedbackState { sending, sent, failed };

// One accepted message. Its text is never kept or logged.
struct FeedbackRecord {
  uint64_t id = 0;
  FeedbackState state = FeedbackState::sending;
  std::string message;  // The result in words; empty while sending.
  std::string from;
  bool logged = false;
};

// Takes feedback from the About page and sends it, one message at a time, each on a thread of its own.
// Its operations are for the main thread.
class FeedbackSender {
 public:
  using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

  explicit FeedbackSender(HttpsSendFunction send = HttpsClientSend,
                          SteadyClock steadyClock = std::chrono::steady_clock::now,
                          FeedbackCourier::WallClock wallClock = std::chrono::system_clock::now);
  ~FeedbackSender();

  void Configure(FeedbackSettings settings) { settings_ = std::move(settings); }
  const FeedbackSettings& GetSettings() const { return settings_; }

  // Checks the dialog's JSON and the limits, starts the send, and returns the message's number.
  std::variant<uint64_t, FeedbackRefusal> Submit(std::string_view body, const std::string& from);

  // Only the latest twenty messages are remembered.
  std::optional<FeedbackRecord> FindRecord(uint64_t id) const;

  // Logs the sends that have ended since the last call.
  void LogFeedbackResults();

  // False when a send was still running after two seconds. Its thread then ends by itself.
  bool Stop();

 private:
  struct Outbox;

  std::optional<FeedbackRefusal> Admit(const std::string& from);
  void StartSending(uint64_t id, const std::string& text);
  static void ThreadMain(std::shared_ptr<Outbox> outbox, uint64_t id, std::string text, FeedbackSettings settings);

  FeedbackSettings settings_;
  SteadyClock steadyClock_;
  FeedbackLimiter limiter_;
  std::shared_ptr<Outbox> outbox_;
  std::thread thread_;
};

// Where feedback goes, without the path.
std::string FeedbackServiceOrigin(const FeedbackSettings& settings);
