#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace CertPortal {

// Counts the attempts of the last minute, for each address and in all.
class RateTable {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Limits {
    unsigned perAddress;
    unsigned total;
  };

  explicit RateTable(Limits limits) : limits_(limits) {}

  bool IsBlocked(const std::string& address, TimePoint now);
  void Record(const std::string& address, TimePoint now);

 private:
  using Attempts = std::deque<TimePoint>;  // oldest first

  static void Prune(Attempts& attempts, TimePoint now);
  void ForgetExpired(TimePoint now);

  Limits limits_;
  std::map<std::string, Attempts> addresses_;
  Attempts total_;
};

}  // namespace CertPortal
