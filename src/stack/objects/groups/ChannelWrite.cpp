#include "stack/objects/groups/ChannelWrite.h"

#include <algorithm>

namespace QVRBACnetStack {
namespace {

int RankOf(Reliability failure) {
  if (failure == Reliability::configurationError) return 3;
  if (failure == Reliability::communicationFailure) return 2;
  return failure == Reliability::noFaultDetected ? 0 : 1;
}

}  // namespace

void ChannelWrite::StartWrite(uint32_t writeId) {
  status_ = WriteStatus::inProgress;
  statusChanged_ = true;
  fanOutRunning_ = true;
  writeId_ = writeId;
  outstanding_ = 0;
  waiting_ = 0;
  worstFailure_ = Reliability::noFaultDetected;
}

void ChannelWrite::CountWaitingRemoteWrite(int64_t now, uint32_t wait) {
  ++outstanding_;
  ++waiting_;
  bindingWait_ = wait;
  bindingDeadline_ = now + wait;
}

void ChannelWrite::NoteFailure(Reliability failure) {
  if (RankOf(failure) > RankOf(worstFailure_)) worstFailure_ = failure;
}

void ChannelWrite::FinishFanOut() {
  fanOutRunning_ = false;
  FinishIfSettled();
}

bool ChannelWrite::CompleteRemoteWrite(uint32_t writeId, Reliability result) {
  if (!IsCurrent(writeId) || outstanding_ == waiting_) return false;
  Settle(1, result);
  return true;
}

bool ChannelWrite::ResolveWaitingRemoteWrite(uint32_t writeId, bool sent) {
  if (!IsCurrent(writeId) || !IsWaitingForBinding()) return false;
  --waiting_;
  if (!sent) Settle(1, Reliability::communicationFailure);
  return true;
}

bool ChannelWrite::ExpireBindingWait(int64_t now) {
  if (!IsWaitingForBinding()) return false;
  bindingDeadline_ = std::min(bindingDeadline_, now + bindingWait_);  // the clock may have been set back
  if (now < bindingDeadline_) return false;
  Settle(std::exchange(waiting_, 0), Reliability::communicationFailure);
  return true;
}

void ChannelWrite::Settle(size_t writes, Reliability result) {
  outstanding_ -= writes;
  NoteFailure(result);
  FinishIfSettled();
}

void ChannelWrite::FinishIfSettled() {
  if (fanOutRunning_ || outstanding_ != 0) return;
  result_ = worstFailure_;
  status_ = result_ == Reliability::noFaultDetected ? WriteStatus::successful : WriteStatus::failed;
  statusChanged_ = true;
}

}  // namespace QVRBACnetStack
