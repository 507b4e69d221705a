/*
 * Replaces HTTPS requests with answers that a test queues, and records each request. The send
 * function and the test meet in one State under its lock: a request is recorded first and then
 * takes the oldest answer, so a test can see it while it hangs.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HttpsClient.h"

inline HttpsClientResult Answer(int status, std::string body = {}, int64_t serverTime = 0) {
  return {.answered = true, .status = status, .body = std::move(body), .error = {}, .serverTime = serverTime};
}

inline HttpsClientResult NoAnswer(std::string error) {
  return {.answered = false, .status = 0, .body = {}, .error = std::move(error), .serverTime = 0};
}

// Tries the condition before looking at the clock, so one that already holds costs no wait; it
// gives up after 30 seconds.
[[nodiscard]] bool Eventually(auto condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Stands in for the network. A request hangs until the test has queued an answer for it.
class FakeService {
 public:
  HttpsSendFunction SendFunction() const {
    // Holds the state itself, not the service, so a thread that still hangs may outlive the
    // FakeService.
    return [state = state_](const HttpsClientRequest& request) {
      std::unique_lock guard(state->lock);
      state->requests.push_back(request);
      state->changed.wait(guard, [&] { return !state->answers.empty(); });
      HttpsClientResult answer = std::move(state->answers.front());
      state->answers.pop_front();
      return answer;
    };
  }

  void Queue(HttpsClientResult answer) {
    const std::lock_guard guard(state_->lock);
    state_->answers.push_back(std::move(answer));
    state_->changed.notify_all();
  }

  std::vector<HttpsClientRequest> Requests() const {
    const std::lock_guard guard(state_->lock);
    return state_->requests;
  }

  [[nodiscard]] bool WaitForRequests(size_t count) const {
    // The count has to match exactly: once more requests than that have come, this waits in vain.
    return Eventually([&] { return Requests().size() == count; });
  }

  // The copies of the send function that are alive: each running thread holds one.
  long Users() const { return state_.use_count() - 1; }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<HttpsClientResult> answers;
    std::vector<HttpsClientRequest> requests;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};
