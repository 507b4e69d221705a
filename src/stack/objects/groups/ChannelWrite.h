#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "stack/enums/EventEnums.h"
#include "stack/enums/ObjectEnums.h"

namespace QVRBACnetStack {

// The progress of a Channel's latest write to its members, from which Write_Status and Reliability follow. It ends
// when every member has been visited and every write to another device is settled.
class ChannelWrite {
 public:
  // Write ids tell the answers to one write from those to an earlier one.
  static constexpr uint32_t kNoWriteId = 0;
  static constexpr uint32_t NextWriteId(uint32_t last) { return last == UINT32_MAX ? 1 : last + 1; }

  // While the members are visited

  void StartWrite(uint32_t writeId);
  // A request has gone to another device.
  void CountMemberWrite() { ++outstanding_; }
  // A request waits for its device's address, for `wait` seconds at most.
  void CountWaitingRemoteWrite(int64_t now, uint32_t wait);
  // A configuration error outranks a communication failure, and that any other; of the others the first stays.
  void NoteFailure(Reliability failure);
  void FinishFanOut();

  // Afterwards. Each answers false when it concerns nothing that this write still awaits.

  bool CompleteRemoteWrite(uint32_t writeId, Reliability result);
  // The device of a waiting request has been bound.
  bool ResolveWaitingRemoteWrite(uint32_t writeId, bool sent);
  // Gives up the waiting requests once their time is over.
  bool ExpireBindingWait(int64_t now);

  uint32_t GetCurrentWriteId() const { return writeId_; }
  WriteStatus GetStatus() const { return status_; }
  bool IsWriteInProgress() const { return status_ == WriteStatus::inProgress; }
  bool IsFanOutRunning() const { return fanOutRunning_; }
  bool IsWaitingForBinding() const { return waiting_ != 0; }
  // Of the last write that ended.
  Reliability GetResult() const { return result_; }
  bool TakeStatusChanged() { return std::exchange(statusChanged_, false); }

 private:
  bool IsCurrent(uint32_t writeId) const { return writeId != kNoWriteId && writeId == writeId_; }
  void Settle(size_t writes, Reliability result);
  void FinishIfSettled();

  WriteStatus status_ = WriteStatus::idle;
  bool statusChanged_ = false;
  bool fanOutRunning_ = false;
  uint32_t writeId_ = kNoWriteId;
  size_t outstanding_ = 0;  // sent or waiting
  size_t waiting_ = 0;
  int64_t bindingDeadline_ = 0;
  uint32_t bindingWait_ = 0;
  Reliability worstFailure_ = Reliability::noFaultDetected;
  Reliability result_ = Reliability::noFaultDetected;
};

}  // namespace QVRBACnetStack
