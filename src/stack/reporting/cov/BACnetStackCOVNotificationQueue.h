#pragma once

#include <list>
#include <map>

#include "stack/reporting/cov/CovComparison.h"

namespace QVRBACnetStack {

// One change that waits for a COV-multiple notification.
struct BACnetStackCOVQueuedNotification {
  MonitoredProperty monitored;
  std::unique_ptr<BACnetAbstractSyntaxType> value;
  int64_t timeOfChange = 0;  // 0 unless the subscriber asked for it
};

// The changes that wait for one subscriber: object by object, and for each the oldest first.
class BACnetStackCOVNotificationQueue {
 public:
  using Changes = std::list<BACnetStackCOVQueuedNotification>;

  // False when memory runs out.
  bool InsertCOVQueuedNotificationAndTakeControl(BACnetStackCOVQueuedNotification notification);
  void RemoveReferenceNotifications(const MonitoredProperty& monitored);
  void Clear() { *this = {}; }

  // For the sender, which takes out what it sends. A list may be empty.
  std::map<BACnetObjectIdentifier, Changes>& GetChangesByObject() { return changes_; }
  size_t GetCount() const;
  // Both are 0 for an empty queue.
  int64_t GetEarliestChangeTime() const;
  int64_t GetLatestChangeTime() const;

  // Counts only while changes wait.
  int64_t GetSendDeadline() const { return sendDeadline_; }
  void SetSendDeadline(int64_t deadline) { sendDeadline_ = deadline; }

 private:
  std::map<BACnetObjectIdentifier, Changes> changes_;
  int64_t sendDeadline_ = 0;
};

}  // namespace QVRBACnetStack
