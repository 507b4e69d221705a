/*
 * Joins the update checker and the feedback sender, both held in HubContext, to the hub's settings
 * and log. At startup each gets its addresses, and both derive from the one updateBaseUrl setting.
 * While the hub runs, finished checks and sends are collected and logged; at shutdown both are
 * stopped and the caller learns whether both ended.
 */
#include "hub/app/UpdateWiring.h"

#include "common/Log.h"
#include "common/Product.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/update/UpdateService.h"

namespace {

// Limits for LogSafeText on text that a check brought back, so that one long answer does not fill
// the log.
constexpr size_t kMaxLoggedVersion = 40;
constexpr size_t kMaxLoggedUrl = 512;
constexpr size_t kMaxLoggedError = 200;

void LogUpdateResult(const UpdateStatus& status) {
  if (status.state == UpdateState::available) {
    Log(LogLevel::warning,
        "UPDATE AVAILABLE: %s %s (this hub runs %s). Download: %s - the hub never installs updates itself.",
        kProgramDisplayName, LogSafeText(status.latestVersion, kMaxLoggedVersion).c_str(), kProgramVersion,
        LogSafeText(status.downloadUrl, kMaxLoggedUrl).c_str());
  } else if (status.state == UpdateState::upToDate) {
    Log(LogLevel::info, "update check: %s is the latest version", kProgramVersion);
  } else {
    Log(LogLevel::info, "update check: could not check for a newer version (%s) - the hub works without it",
        LogSafeText(status.error, kMaxLoggedError).c_str());
  }
}

}  // namespace

void ConfigureFeedback(HubContext& hub) {
  FeedbackSettings settings;
  settings.serviceUrl = FeedbackUrl(hub.settings.updateBaseUrl);
  settings.signingKey = hub.settings.feedbackSigningKey;
  settings.version = kProgramVersion;
  settings.userAgent = UpdateUserAgent(kProgramVersion);
  hub.feedbackSender.Configure(std::move(settings));
}

void StartUpdateCheck(HubContext& hub) {
  const std::string& baseUrl = hub.settings.updateBaseUrl;
  // An empty base URL means off even when checkForUpdates is set, since there would be no address
  // to ask.
  if (!hub.settings.checkForUpdates || baseUrl.empty()) {
    hub.updateChecker.Disable(baseUrl);
    return Log(LogLevel::info, "update check: off");
  }
  hub.updateChecker.Start({baseUrl, kProgramVersion, UpdateUserAgent(kProgramVersion)});
  Log(LogLevel::info, "update check: asking %s now and every 24 hours (--no-update-check turns this off)",
      VersionJsonUrl(baseUrl).c_str());
}

void LogUpdateServiceResults(HubContext& hub) {
  // TakeResult yields nothing unless a check has ended, so a call with no news logs nothing about
  // updates.
  if (const auto status = hub.updateChecker.TakeResult()) LogUpdateResult(*status);
  hub.feedbackSender.LogFeedbackResults();
}

bool StopUpdateServiceThreads(HubContext& hub) {
  // Both Stop calls run before their results are combined. Joined directly with &&, a check that
  // did not end would leave the feedback sender running.
  const bool checkEnded = hub.updateChecker.Stop();
  const bool sendEnded = hub.feedbackSender.Stop();
  return checkEnded && sendEnded;
}
