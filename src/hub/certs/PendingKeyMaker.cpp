/*
 * Runs one key-making job on a thread; the result reaches the main thread through the release
 * store and acquire load of finished_, then the join in Wait.
 */
#include "hub/certs/PendingKeyMaker.h"

#include <new>
#include <system_error>

PendingKeyMaker::~PendingKeyMaker() { Wait(); }

void PendingKeyMaker::Wait() {
  if (!thread_.joinable()) return;
  thread_.join();
  waited_ = true;
}

bool PendingKeyMaker::Start(CertStore::KeyRequestOrder order) {
  if (Busy()) return false;
  finished_.store(false);
  try {
    thread_ = std::thread([this, order = std::move(order)] {
      try {
        result_ = work_(order);
      } catch (const std::bad_alloc&) {
        result_ = {.made = false, .message = "out of memory", .notes = {}};
      }
      finished_.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had
  }
  return true;
}

std::optional<CertStore::KeyRequestResult> PendingKeyMaker::TakeResult() {
  if (!Busy() || !finished_.load(std::memory_order_acquire)) return std::nullopt;
  Wait();
  // Wait leaves this flag true; clearing it makes Busy false, so that the next Start is accepted.
  waited_ = false;
  return std::move(result_);
}
