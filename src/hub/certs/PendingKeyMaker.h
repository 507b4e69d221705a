#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "hub/certs/PendingKeyRequest.h"

// Makes the hub's pending key and its request on a thread of its own, one at a time: the disk writes and their flushes
// must not hold up the main loop, and no number of commands may queue more. Its operations are for the main thread;
// only the destructor waits.
class PendingKeyMaker {
 public:
  using Work = std::function<CertStore::KeyRequestResult(const CertStore::KeyRequestOrder&)>;

  explicit PendingKeyMaker(Work work = CertStore::MakeKeyRequest) : work_(std::move(work)) {}
  // Waits for a key in the making, so that the process never ends between its files.
  ~PendingKeyMaker();
  PendingKeyMaker(const PendingKeyMaker&) = delete;
  PendingKeyMaker& operator=(const PendingKeyMaker&) = delete;

  // From `Start` until its result has been taken: the pending key and the request may change under a reader.
  bool Busy() const { return thread_.joinable() || waited_; }

  // False, doing nothing, while `Busy` or when no thread can be had.
  bool Start(CertStore::KeyRequestOrder order);

  // Until the work has ended. It stays `Busy` until its result is taken.
  void Wait();

  // The result once the work has ended; the maker is then free again.
  std::optional<CertStore::KeyRequestResult> TakeResult();

 private:
  Work work_;
  std::thread thread_;
  bool waited_ = false;  // the thread is joined, its result not yet taken
  std::atomic<bool> finished_ = false;
  CertStore::KeyRequestResult result_;  // the thread's until `finished_`
};
