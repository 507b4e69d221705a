#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

/// Gives the system back what the process has freed, now, from the heaps of every thread. It can take some
/// milliseconds.
void GiveBackFreedMemory();

/// From now on blocks of a megabyte or more are had from the system and given back as each is freed. Else, once one
/// such block has been freed, the C library keeps the next ones in the heap of their thread, where a thread other than
/// the main one keeps them after they are freed, whatever is given back.
void KeepLargeBlocksOutOfHeaps();

/// Gives the system back the memory that the process has freed, once a good deal of it lies unused: the allocator
/// keeps what thousands of closed connections held, between the blocks still in use, for as long as the process runs.
/// Main thread only.
class FreedMemory {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// Bytes that the allocator holds free.
  using Measure = std::function<size_t()>;
  using GiveBack = std::function<void()>;

  static constexpr size_t kWorthGivingBack = 16 << 20;
  static constexpr std::chrono::seconds kCheckPeriod{10};

  /// By default it asks the C library.
  explicit FreedMemory(Clock clock = std::chrono::steady_clock::now, Measure measure = {}, GiveBack giveBack = {});

  /// Looks every `kCheckPeriod`: once `kWorthGivingBack` more bytes lie free than after the last time it gave back,
  /// or than at the least since, it gives back what it can.
  void Service();

 private:
  Clock clock_;
  Measure measure_;
  GiveBack giveBack_;
  std::chrono::steady_clock::time_point nextCheck_{};
  size_t leastFree_ = SIZE_MAX;
};
