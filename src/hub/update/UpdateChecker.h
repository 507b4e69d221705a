#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "hub/update/UpdateStatus.h"
#include "platform/HttpsClient.h"

struct UpdateCheckSettings {
  std::string baseUrl;
  std::string currentVersion;
  std::string userAgent;
  int32_t timeoutMs = 10000;
  int64_t periodSeconds = 86400;  // From the end of one check to the start of the next.
};

// Asks the update service for the newest version, on a thread of its own. It only tells; it never installs anything.
// Its operations are for the main thread, and only Start and Stop ever wait.
class UpdateChecker {
 public:
  explicit UpdateChecker(HttpsSendFunction send = HttpsClientSend);
  ~UpdateChecker();

  // Checks at once, and then once every period.
  void Start(const UpdateCheckSettings& settings);

  // Used in place of Start: the status reads "off". Without a base URL its error is `kNoUpdateService`.
  void Disable(const std::string& baseUrl);

  // False when checking is off or has stopped. A check that is already running absorbs the request.
  bool CheckNow();

  UpdateStatus GetStatus() const;

  // The result of each finished check, once.
  std::optional<UpdateStatus> TakeResult();

  // False when the thread was still inside a request after two seconds. It then ends by itself and publishes nothing.
  bool Stop();

  // One check, on the caller's thread.
  static UpdateStatus Fetch(const UpdateCheckSettings& settings, const HttpsSendFunction& send);

 private:
  struct Run;

  static void ThreadMain(std::shared_ptr<Run> run, UpdateCheckSettings settings, HttpsSendFunction send);

  HttpsSendFunction send_;
  std::shared_ptr<Run> run_;
  std::thread thread_;
};
