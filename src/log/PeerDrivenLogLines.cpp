/*
 * Walks this thread's marks from the innermost outward and returns the first non-empty sender.
 */
#include "log/PeerDrivenLogLines.h"

namespace QVRLog {

std::string_view PeerDrivenLogLines::Sender() {
  for (const PeerDrivenLogLines* mark = current_; mark; mark = mark->outer_) {
    if (!mark->sender_.empty()) return mark->sender_;
  }
  return {};
}

}  // namespace QVRLog
