/*
 * Accepts a message on the main thread, delivers it on a second thread and keeps the result for
 * status queries and the log. Submit checks the settings, the form and the limits in that order,
 * opens a record in the Outbox and starts the thread, which blocks in the courier and then closes
 * the record. The busy flag is set from Open to Close and holds the sender to one delivery at a
 * time. Records, flag and id counter are shared under one lock.
 */
#include "hub/update/FeedbackSender.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/Log.h"
#include "hub/http/HttpMessage.h"
#include "hub/update/UpdateService.h"
#include "platform/HttpUrl.h"

namespace {

constexpr size_t kMaxRecords = 20;
constexpr std::chrono::seconds kStopWait{2};

void LogResult(const FeedbackRecord& record) {
  const auto id = static_cast<unsigned long long>(record.id);
  if (record.state == FeedbackState::sent) {
    Log(LogLevel::success, "feedback: message %llu from %s sent to Vornholt", id, record.from.c_str());
  } else {
    Log(LogLevel::warning, "feedback: message %llu from %s NOT sent - %s", id, record.from.c_str(),
        record.message.c_str());
  }
}

}  // namespace

// What the sender threads share with the main thread. A thread that had to be left running keeps it alive.
struct FeedbackSender::Outbox {
  Outbox(HttpsSendFunction send, FeedbackCourier::WallClock clock) : courier(std::move(send), std::move(clock)) {}

  bool IsBusy() {
    const std::lock_guard guard(lock);
    return busy;
  }

  uint64_t Open(const std::string& from) {
    const std::lock_guard guard(lock);
    records.push_back({.id = nextId++, .message = {}, .from = from});
    // The new record is at the back, so dropping the oldest cannot remove it. Ids count up from 1,
    // so a dropped id is simply not found and never means another message.
    if (records.size() > kMaxRecords) records.pop_front();
    busy = true;
    return records.back().id;
  }

  // Clearing busy lets the next Submit in and wakes a waiting Stop, so this must follow each Open,
  // even when no thread could be started.
  void Close(uint64_t id, FeedbackOutcome outcome) {
    const std::lock_guard guard(lock);
    if (const auto record = std::ranges::find(records, id, &FeedbackRecord::id); record != records.end()) {
      record->state = outcome.sent ? FeedbackState::sent : FeedbackState::failed;
      record->message = std::move(outcome.message);
    }
    busy = false;
    idle.notify_all();
  }

  // Hands out copies, each finished record once, so that logging happens without the lock held.
  std::vector<FeedbackRecord> TakeUnlogged() {
    const std::lock_guard guard(lock);
    std::vector<FeedbackRecord> finished;
    for (FeedbackRecord& record : records) {
      if (record.logged || record.state == FeedbackState::sending) continue;
      record.logged = true;
      finished.push_back(record);
    }
    return finished;
  }

  // Used without the lock, as a delivery can block for two requests; the busy flag keeps it to one
  // thread at a time. A clock offset it learns serves later messages too.
  FeedbackCourier courier;

  std::mutex lock;  // Guards what follows.
  std::condition_variable idle;
  std::deque<FeedbackRecord> records;
  uint64_t nextId = 1;
  bool busy = false;
};

FeedbackSender::FeedbackSender(HttpsSendFunction send, SteadyClock steadyClock, FeedbackCourier::WallClock wallClock)
    : steadyClock_(std::move(steadyClock)), outbox_(std::make_shared<Outbox>(std::move(send), std::move(wallClock))) {}

// Destroying a std::thread that is still joinable ends the program, so Stop joins or detaches it
// first.
FeedbackSender::~FeedbackSender() { Stop(); }

std::variant<uint64_t, FeedbackRefusal> FeedbackSender::Submit(std::string_view body, const std::string& from) {
  if (!settings_.CanSend()) {
    return FeedbackRefusal{
        HttpStatus::kServiceUnavailable, "feedback can't be sent from this build of the hub",
        "Email " + SupportEmailAddress() + " (support) or " + SalesEmailAddress() + " (licences) instead."};
  }
  const auto reading = ReadFeedbackForm(body);
  if (const auto* refusal = std::get_if<FeedbackRefusal>(&reading)) return *refusal;
  if (const auto refusal = Admit(from)) return *refusal;

  const auto& form = std::get<FeedbackForm>(reading);
  // Built here and not on the sending thread, because diagnosticsText may be called on the main
  // thread only.
  const std::string text = FeedbackMessageText(form, settings_);
  Log(LogLevel::info, "feedback: sending a message from %s to %s (%zu bytes, diagnostics %s)", from.c_str(),
      FeedbackServiceOrigin(settings_).c_str(), text.size(), form.diagnostics ? "included" : "not included");
  const uint64_t id = outbox_->Open(from);
  StartSending(id, text);
  return id;
}

std::optional<FeedbackRefusal> FeedbackSender::Admit(const std::string& from) {
  if (outbox_->IsBusy()) {
    return FeedbackRefusal{HttpStatus::kConflict, "another message is being sent", "Wait a few seconds and try again."};
  }
  // Asked only when no send is running, because a yes is counted: a message refused as busy uses
  // up none of the quota.
  if (limiter_.Admit(from, steadyClock_())) return std::nullopt;
  // Written in full once a minute, then counted with the addresses refused.
  LogFromPeer(QVRLog::LogSender(from), LogLevel::info, "feedback: REFUSED from %s - too many messages (rate limit)",
              from.c_str());
  return FeedbackRefusal{HttpStatus::kTooManyRequests, "too many messages; wait a while",
                         "At most 3 messages every 10 minutes from one computer (10 an hour in total). Or email " +
                             SupportEmailAddress() + "."};
}

void FeedbackSender::StartSending(uint64_t id, const std::string& text) {
  // Assigning over a joinable std::thread would end the program.
  if (thread_.joinable()) thread_.join();  // It has stored its outcome, so it is ending.
  try {
    thread_ = std::thread(ThreadMain, outbox_, id, text, settings_);
  } catch (const std::system_error&) {
    outbox_->Close(id, {false, "The hub couldn't start sending the message. Try again later."});
  }
}

// Static, with everything passed by value: after a detach the FeedbackSender may be gone, and
// Configure may change the settings during a send.
void FeedbackSender::ThreadMain(std::shared_ptr<Outbox> outbox, uint64_t id, std::string text,
                                FeedbackSettings settings) {
  outbox->Close(id, outbox->courier.Deliver(text, settings));
}

std::optional<FeedbackRecord> FeedbackSender::FindRecord(uint64_t id) const {
  const std::lock_guard guard(outbox_->lock);
  const auto record = std::ranges::find(outbox_->records, id, &FeedbackRecord::id);
  if (record == outbox_->records.end()) return std::nullopt;
  return *record;
}

void FeedbackSender::LogFeedbackResults() {
  for (const FeedbackRecord& record : outbox_->TakeUnlogged()) LogResult(record);
}

bool FeedbackSender::Stop() {
  if (!thread_.joinable()) return true;
  std::unique_lock guard(outbox_->lock);
  const bool ended = outbox_->idle.wait_for(guard, kStopWait, [this] { return !outbox_->busy; });
  guard.unlock();
  // Joining after a timeout would wait out the request. Either way the thread is no longer
  // joinable, so a later call, such as the destructor's, returns at once.
  ended ? thread_.join() : thread_.detach();
  return ended;
}

std::string FeedbackServiceOrigin(const FeedbackSettings& settings) {
  const std::optional<HttpUrl> url = ParseHttpUrl(settings.serviceUrl);
  return url ? url->Origin() : settings.serviceUrl;
}
