/*
 * Keeps one subscriber's waiting changes in a map of lists, so that all changes of an object can
 * be dropped or sent together.
 */
#include "stack/reporting/cov/BACnetStackCOVNotificationQueue.h"

#include <algorithm>

namespace QVRBACnetStack {

bool BACnetStackCOVNotificationQueue::InsertCOVQueuedNotificationAndTakeControl(
    BACnetStackCOVQueuedNotification notification) {
  // The map makes the object's list before the change is appended, so an append that runs out of
  // memory can leave an empty list behind.
  return TryAllocate([&] { changes_[notification.monitored.object].push_back(std::move(notification)); });
}

void BACnetStackCOVNotificationQueue::RemoveReferenceNotifications(const MonitoredProperty& monitored) {
  const auto entry = changes_.find(monitored.object);
  if (entry == changes_.end()) return;
  entry->second.remove_if([&](const auto& change) { return change.monitored == monitored; });
  // Dropping the emptied list keeps the sender from meeting an object with nothing to report.
  if (entry->second.empty()) changes_.erase(entry);
}

size_t BACnetStackCOVNotificationQueue::GetCount() const {
  size_t count = 0;
  for (const auto& [object, changes] : changes_) count += changes.size();
  return count;
}

int64_t BACnetStackCOVNotificationQueue::GetEarliestChangeTime() const {
  // Starting from the latest time gives the minimum an upper bound, and 0 when nothing waits.
  int64_t earliest = GetLatestChangeTime();
  for (const auto& [object, changes] : changes_) {
    for (const auto& change : changes) earliest = std::min(earliest, change.timeOfChange);
  }
  return earliest;
}

int64_t BACnetStackCOVNotificationQueue::GetLatestChangeTime() const {
  int64_t latest = 0;
  for (const auto& [object, changes] : changes_) {
    for (const auto& change : changes) latest = std::max(latest, change.timeOfChange);
  }
  return latest;
}

}  // namespace QVRBACnetStack
