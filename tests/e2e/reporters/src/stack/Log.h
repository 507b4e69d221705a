#pragma once

#include <source_location>

namespace QVRBACnetStack {

// The least of the stack's log that the reporter check reads: a line names the place of its call, or a name given.
class LogSite {
 public:
  constexpr LogSite(std::source_location place = std::source_location::current()) : place_(place) {}
  static LogSite As(const char*, std::source_location place = std::source_location::current()) {
    return LogSite(place);
  }
  LogSite Named(const char*) const { return *this; }
  bool Error(const char*, ...) const { return false; }

 private:
  std::source_location place_;
};

inline LogSite Log(LogSite site = {}) { return site; }

}  // namespace QVRBACnetStack
