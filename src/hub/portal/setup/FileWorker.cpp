#include "hub/portal/setup/FileWorker.h"

#include <new>
#include <system_error>

#include "platform/FreedMemory.h"

FileWorker::FileWorker() { KeepLargeBlocksOutOfHeaps(); }

FileWorker::~FileWorker() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  stepDone_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool FileWorker::Start(Work work) {
  if (Busy()) return false;
  ended_.store(false);
  try {
    thread_ = std::thread([this, work = std::move(work)]() mutable {
      try {
        work(*this);
      } catch (const std::bad_alloc&) {
        // The work's result says nothing, and its client is told so.
      }
      work = nullptr;  // with the file that it holds
      // A large file leaves many megabytes free between the blocks that stay: the system is to have them back.
      GiveBackFreedMemory();
      ended_.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool FileWorker::OnMainThread(const std::function<void()>& step) {
  std::unique_lock lock(mutex_);
  if (cancelled_) return false;
  step_ = &step;
  stepDone_.wait(lock, [this] { return step_ == nullptr || cancelled_; });
  const bool ran = step_ == nullptr;
  step_ = nullptr;
  return ran;
}

bool FileWorker::Service() {
  if (!Busy()) return true;
  {
    const std::lock_guard lock(mutex_);
    if (step_) {
      (*step_)();
      step_ = nullptr;
      stepDone_.notify_all();
    }
  }
  if (!ended_.load(std::memory_order_acquire)) return false;
  thread_.join();
  return true;
}
