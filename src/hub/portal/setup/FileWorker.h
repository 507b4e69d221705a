#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Works on the files that web clients send, away from the main loop, one at a time: what a file costs to read grows
// with the file, and relaying must not wait for it, nor may any number of requests make more work at once. Its
// operations are for the main thread, except `OnMainThread`.
class FileWorker {
 public:
  using Work = std::function<void(FileWorker& worker)>;

  // The files' largest blocks go back to the system as soon as they are freed, from the worker's heap too.
  FileWorker();
  // Lets the work run to its end, with its steps on the main thread left out, so that no thread outlives the worker.
  ~FileWorker();
  FileWorker(const FileWorker&) = delete;
  FileWorker& operator=(const FileWorker&) = delete;

  // From `Start` until a `Service` has seen the work end.
  bool Busy() const { return thread_.joinable(); }

  // False, doing nothing, while `Busy` or when no thread can be had.
  bool Start(Work work);

  // For the work: runs `step` on the main thread, in its next `Service`, and waits for that. For what only the main
  // thread may touch. False, with `step` not run, once the worker is being destroyed.
  bool OnMainThread(const std::function<void()>& step);

  // For the main thread, each pass while `Busy`: carries out the step that the work waits for. True once the work has
  // ended; the worker is then free again.
  bool Service();

 private:
  std::thread thread_;
  std::atomic<bool> ended_ = false;
  std::mutex mutex_;
  std::condition_variable stepDone_;
  const std::function<void()>* step_ = nullptr;  // waiting for the main thread; under `mutex_`
  bool cancelled_ = false;                       // under `mutex_`
};
