#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace QVRBACnetStack {

// Collects the stack's log lines while it lives. What else reaches standard output meanwhile, such as the report of a
// failed expectation, is passed on.
class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  // The whole lines written since the last call of either.
  std::string Take();
  // The same, each from its kind on: {"Error: Invalid application tag"}.
  std::vector<std::string> TakeMessages();

 private:
  std::FILE* file_;
  int standardOutput_;
  off_t taken_ = 0;
};

// The method that wrote the first of `lines` that holds `text`, as "QVRBACnetStack::BACnetTag::Decode"; empty when
// no line holds it.
std::string ReporterOf(const std::string& lines, std::string_view text);

}  // namespace QVRBACnetStack
