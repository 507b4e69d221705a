#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

// Counts accepted feedback messages: three in ten minutes from one computer, ten an hour in total.
class FeedbackLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Counts a message and returns true, unless that would pass a limit.
  bool Admit(const std::string& address, TimePoint now);

 private:
  void ForgetIdleComputers(TimePoint now);

  std::map<std::string, std::deque<TimePoint>> perComputer_;
  std::deque<TimePoint> allSends_;
};
