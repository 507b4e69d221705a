#pragma once

#include <poll.h>

#include <chrono>
#include <vector>

/// The descriptors that the main loop sleeps on between two passes. Main thread only.
class PollList {
 public:
  /// Adds a descriptor, or changes what it is watched for. Only POLLIN and POLLOUT count.
  void SetPollDescriptor(int descriptor, short events);
  void RemovePollDescriptor(int descriptor);

  /// Returns when a descriptor is ready or the time has passed. A descriptor that stays ready would make the main loop
  /// spin, so after 100 ready waits in a row one call waits without those that were ready in the last; `resetStreak`
  /// says that the last pass did useful work. True when it returned because a descriptor was ready.
  bool SocketWait(std::chrono::milliseconds timeout, bool resetStreak);

 private:
  std::vector<pollfd> descriptors_;
  std::vector<pollfd> waitList_;  // Kept to spare each wait an allocation.
  std::vector<int> lastReady_;
  int readyStreak_ = 0;
};
