#include "platform/net/HeldHead.h"

#include <algorithm>

#include "platform/net/HeadEnd.h"

size_t HeldHead::Take(std::string_view waiting) {
  if (state_ != State::coming) return 0;
  // Readable with nothing more than the line breaks left: the peer has closed before its head ended.
  if (waiting.size() == untaken_) {
    state_ = State::stopped;
    return 0;
  }
  // What no request begins with the library is given untouched, and refuses at once.
  if (taken_.empty() && !HeadEnd::CanBeginRequest(waiting)) {
    state_ = State::notARequest;
    return 0;
  }
  // Nothing after the head's end is taken: the library reads a body from the socket alone.
  const size_t end =
      waiting.find('\n') == waiting.npos ? std::string::npos : HeadEnd::Find(taken_ + std::string(waiting));
  const std::string_view ofHead = waiting.substr(0, end == std::string::npos ? waiting.size() : end - taken_.size());
  if (end != std::string::npos) {
    state_ = State::ended;
  } else if (taken_.size() + waiting.size() >= most_) {
    state_ = State::full;
  }
  // A head that fills the hold without an end is refused, and never handed on: all of it is taken.
  const size_t breaks =
      state_ == State::full ? 0 : ofHead.size() - std::min(ofHead.find_last_not_of("\r\n") + 1, ofHead.size());
  const size_t taken = ofHead.size() - breaks;
  taken_.append(ofHead.substr(0, taken));
  untaken_ = breaks;
  return taken;
}

std::string HeldHead::ReadFirst(size_t replaced, std::string_view replacement, size_t& inSocket) const {
  inSocket = replaced > taken_.size() ? replaced - taken_.size() : 0;
  return std::string(replacement) + taken_.substr(std::min(replaced, taken_.size()));
}
