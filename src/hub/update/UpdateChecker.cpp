/*
 * Runs update checks on a worker thread and passes their results to the main thread through a
 * shared Run, guarded by its lock. Start makes a fresh Run and the thread, which repeats one
 * cycle: fetch without the lock, publish under it, then wait for the period, a wake or a stop.
 * CheckNow and Stop set a flag and signal that wait, while GetStatus and TakeResult copy out what
 * was published last.
 */
#include "hub/update/UpdateChecker.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <random>
#include <utility>

#include "common/TimeText.h"
#include "hub/http/HttpMessage.h"
#include "hub/update/SemVer.h"
#include "hub/update/UpdateService.h"
#include "hub/update/VersionAnswer.h"

namespace {

constexpr size_t kMaxAnswerBytes = 16384;
constexpr std::chrono::seconds kStopWait{2};

// Makes every request's URL new to the caches on the way.
std::string CacheBusterValue() {
  constexpr unsigned kRandomValues = 1000000;
  thread_local std::mt19937 generator{std::random_device{}()};
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  // The random part is there to set apart requests of the same millisecond: at 5000 ms, a draw of
  // 3004711 gives "5000-4711".
  return std::to_string(now.time_since_epoch().count()) + "-" + std::to_string(generator() % kRandomValues);
}

std::string RefusalText(int status) {
  return "the update service answered HTTP " + std::to_string(status) +
         (status == HttpStatus::kNotFound ? " (no version published for this platform yet)" : "");
}

}  // namespace

// What one started thread shares with the main thread. A thread that had to be left running keeps its Run alive, and
// cannot touch that of its successor.
struct UpdateChecker::Run {
  std::mutex lock;
  std::condition_variable signal;
  bool running = false;
  bool stopRequested = false;
  bool wakeRequested = false;
  bool checkRunning = false;
  bool resultUnread = false;
  UpdateStatus status;
};

UpdateChecker::UpdateChecker(HttpsSendFunction send) : send_(std::move(send)), run_(std::make_shared<Run>()) {}

UpdateChecker::~UpdateChecker() { Stop(); }

void UpdateChecker::Start(const UpdateCheckSettings& settings) {
  Stop();
  run_ = std::make_shared<Run>();
  // Set before the thread exists: were it left to the thread, a Stop coming first would take it
  // for ended and join without a time limit.
  run_->running = true;
  run_->status.checkedUrl = VersionJsonUrl(settings.baseUrl);
  thread_ = std::thread(ThreadMain, run_, settings, send_);
}

void UpdateChecker::Disable(const std::string& baseUrl) {
  const std::lock_guard guard(run_->lock);
  run_->status = {};
  run_->status.state = UpdateState::off;
  run_->status.checkedUrl = VersionJsonUrl(baseUrl);
  // Otherwise the page would name a switch that nobody turned.
  if (baseUrl.empty()) run_->status.error = kNoUpdateService;
}

bool UpdateChecker::CheckNow() {
  const std::lock_guard guard(run_->lock);
  // After a Stop that timed out, `running` stays true until the request returns, so the stop flag
  // is tested as well.
  if (!run_->running || run_->stopRequested || run_->status.state == UpdateState::off) return false;
  if (!run_->checkRunning) {
    run_->wakeRequested = true;
    run_->signal.notify_all();
  }
  return true;
}

UpdateStatus UpdateChecker::GetStatus() const {
  const std::lock_guard guard(run_->lock);
  UpdateStatus status = run_->status;
  status.checking = run_->checkRunning || run_->wakeRequested;
  return status;
}

std::optional<UpdateStatus> UpdateChecker::TakeResult() {
  const std::lock_guard guard(run_->lock);
  // Reading clears the mark. When two checks finish between two calls, only the later result is
  // left to return.
  if (!std::exchange(run_->resultUnread, false)) return std::nullopt;
  return run_->status;
}

bool UpdateChecker::Stop() {
  if (!thread_.joinable()) return true;
  std::unique_lock guard(run_->lock);
  run_->stopRequested = true;
  run_->signal.notify_all();
  const bool ended = run_->signal.wait_for(guard, kStopWait, [this] { return !run_->running; });
  guard.unlock();
  // Clearing `running` is nearly the thread's last step, so the join is short. Either way thread_
  // is left empty, since destroying or reassigning a joinable std::thread ends the program.
  ended ? thread_.join() : thread_.detach();
  return ended;
}

UpdateStatus UpdateChecker::Fetch(const UpdateCheckSettings& settings, const HttpsSendFunction& send) {
  UpdateStatus status;
  status.checkedUrl = VersionJsonUrl(settings.baseUrl);
  status.checkedAt = DateTimeText(std::time(nullptr), /*withSeconds=*/false);

  const HttpsClientResult answer = send({.method = "GET",
                                         .url = status.checkedUrl + "?_cb=" + CacheBusterValue(),
                                         .headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}},
                                         .body = {},
                                         .userAgent = settings.userAgent,
                                         .timeoutMs = settings.timeoutMs,
                                         .maxAnswerBytes = kMaxAnswerBytes});
  status.reached = answer.answered;
  status.state = UpdateState::failed;
  if (!answer.answered) {
    status.error = answer.error;
  } else if (answer.status != HttpStatus::kOk) {
    status.error = RefusalText(answer.status);
  } else if (ParseVersionAnswer(answer.body, settings.baseUrl, status, status.error)) {
    // With 1.4.0 running, 1.5.0 gives `available` and 1.4.0 `upToDate`. A currentVersion that is
    // no version also ends as `upToDate`, because the comparison is then false.
    const bool isNewer = IsNewerVersion(settings.currentVersion, status.latestVersion);
    status.state = isNewer ? UpdateState::available : UpdateState::upToDate;
  }
  return status;
}

void UpdateChecker::ThreadMain(std::shared_ptr<Run> run, UpdateCheckSettings settings, HttpsSendFunction send) {
  std::unique_lock guard(run->lock);
  while (!run->stopRequested) {
    // Also clears a CheckNow made before the first check began, which this check answers.
    run->wakeRequested = false;
    run->checkRunning = true;
    // Held during the request, the lock would block GetStatus and CheckNow until the service
    // answers, and Stop beyond its limit.
    guard.unlock();
    UpdateStatus result = Fetch(settings, send);
    guard.lock();
    run->checkRunning = false;
    if (run->stopRequested) break;

    run->status = std::move(result);
    run->resultUnread = true;
    // A failed check waits the whole period too, unless CheckNow cuts it short.
    run->signal.wait_for(guard, std::chrono::seconds(settings.periodSeconds),
                         [&] { return run->stopRequested || run->wakeRequested; });
  }
  run->running = false;
  run->signal.notify_all();
}
