#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "hub/http/HttpMessage.h"
#include "hub/http/WebRoute.h"

class FeedbackSender;
class UpdateChecker;

namespace WebUi {
class Page;
}

// The routes of the About area: its page and script, the documents, "check for updates" and feedback.
class AboutArea {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  AboutArea(const WebUi::Page& page, UpdateChecker& updates, FeedbackSender& feedback,
            Clock clock = std::chrono::steady_clock::now)
      : page_(page), updates_(updates), feedback_(feedback), clock_(std::move(clock)) {}

  // False for a request that is not the About area's.
  bool AboutRoute(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);
  static void AddMethodsAt(const std::string& path, QVRSc::AllowedMethods& methods);

 private:
  static std::span<const QVRSc::WebRoute<AboutArea>> Routes();
  void HandleUpdateCheckRequest(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);

  const WebUi::Page& page_;
  UpdateChecker& updates_;
  FeedbackSender& feedback_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> checkAskedAt_;
};
