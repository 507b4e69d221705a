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
  // A wait with nothing to watch sleeps, which ends any streak.
  if (resetStreak || descriptors_.empty()) readyStreak_ = 0;
  // After a long streak the descriptors that were ready in the last wait rest for one: one that stays ready without
  // being served cannot make the loop spin, and any other still wakes it at once. Were the whole wait slept instead, a
  // flood on one port would hold up the frames of the other for that long, every hundred passes.
  const bool resting = readyStreak_ >= kLongestReadyStreak;
  if (resting) readyStreak_ = 0;

  waitList_.clear();
  std::ranges::copy_if(descriptors_, std::back_inserter(waitList_), [this, resting](const pollfd& entry) {
    return entry.events && !(resting && std::ranges::find(lastReady_, entry.fd) != lastReady_.end());
  });
  lastReady_.clear();
  if (waitList_.empty()) {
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
    if (entry.revents) lastReady_.push_back(entry.fd);
  }
  return ready > 0;
}
