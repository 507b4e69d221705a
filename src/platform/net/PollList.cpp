#include "platform/net/PollList.h"

#include <algorithm>
#include <iterator>
#include <thread>

namespace {

constexpr int kLongestReadyStreak = 100;
constexpr std::chrono::milliseconds kPauseAfterError{1};

}  // namespace

void PollList::SetPollDescriptor(int descriptor, short events) {
  const pollfd entry{descriptor, static_cast<short>(events & (POLLIN | POLLOUT)), 0};
  const auto known = std::ranges::find(descriptors_, descriptor, &pollfd::fd);
  if (known == descriptors_.end()) {
    descriptors_.push_back(entry);
  } else {
    *known = entry;
  }
}

void PollList::RemovePollDescriptor(int descriptor) {
  std::erase_if(descriptors_, [descriptor](const pollfd& entry) { return entry.fd == descriptor; });
}

bool PollList::SocketWait(std::chrono::milliseconds timeout, bool resetStreak) {
  if (resetStreak) readyStreak_ = 0;

  waitList_.clear();
  std::ranges::copy_if(descriptors_, std::back_inserter(waitList_), [](const pollfd& entry) { return entry.events; });
  if (waitList_.empty() || readyStreak_ >= kLongestReadyStreak) {
    readyStreak_ = 0;
    std::this_thread::sleep_for(timeout);
    return false;
  }

  const int ready = poll(waitList_.data(), waitList_.size(), static_cast<int>(timeout.count()));
  readyStreak_ = ready == 0 ? 0 : readyStreak_ + 1;
  if (ready < 0) {
    std::this_thread::sleep_for(kPauseAfterError);
    return false;
  }
  for (const pollfd& entry : waitList_) {
    if (entry.revents & POLLNVAL) RemovePollDescriptor(entry.fd);
  }
  return ready > 0;
}
