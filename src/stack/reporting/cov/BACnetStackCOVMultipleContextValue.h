#pragma once

#include <map>
#include <vector>

#include "stack/reporting/cov/BACnetStackCOVNotificationQueue.h"
#include "stack/reporting/cov/CovSubscriber.h"

namespace QVRBACnetStack {

// What a SubscribeCOVPropertyMultiple request asks for all its properties.
struct CovMultipleTerms {
  CovSubscriber subscriber;
  int64_t expiryTime = 0;
  uint32_t maxNotificationDelay = 0;  // seconds
};

// What it asks for one of them.
struct CovReferenceTerms {
  MonitoredProperty monitored;
  std::optional<float> covIncrement = {};
  bool timestamped = false;  // its changes may wait to be sent together
};

// One property of such a subscription, with what its subscriber was last told.
class BACnetStackCOVMultipleContextValueCOVReference {
 public:
  explicit BACnetStackCOVMultipleContextValueCOVReference(const CovReferenceTerms& terms) : terms_(terms) {}

  const CovReferenceTerms& GetTerms() const { return terms_; }
  void SetTerms(const CovReferenceTerms& terms) { terms_ = terms; }
  int64_t GetLastNotificationTime() const { return lastNotificationTime_; }
  void SetLastNotificationTime(int64_t time) { lastNotificationTime_ = time; }

  // Keeps a value that it finds changed. While none was reported, any value is a change.
  bool HasValueChanged(const BACnetAbstractSyntaxType& value, std::optional<double> objectIncrement);
  bool SetValue(const BACnetAbstractSyntaxType& value);

 private:
  // Its line reports under the caller's name.
  bool IsWorthReporting(const BACnetAbstractSyntaxType& value, std::optional<double> objectIncrement,
                        LogSite site = {}) const;

  CovReferenceTerms terms_;
  CovBaseline value_;
  int64_t lastNotificationTime_ = 0;
};

// A COV-multiple context (clause 13.16): all that one subscriber watches, and the changes that wait for it.
class BACnetStackCOVMultipleContextValue {
 public:
  using Reference = BACnetStackCOVMultipleContextValueCOVReference;
  // No list is empty.
  using References = std::map<BACnetObjectIdentifier, std::vector<Reference>>;

  explicit BACnetStackCOVMultipleContextValue(const CovMultipleTerms& terms) : terms_(terms) {}

  const CovMultipleTerms& GetTerms() const { return terms_; }
  // A shorter delay also holds for the changes that wait already.
  void Refresh(const CovMultipleTerms& terms);
  void HandleTimeChange(int64_t seconds);

  const References& GetReferences() const { return references_; }
  std::span<Reference> GetReferences(BACnetObjectIdentifier object);
  Reference* FindCovReference(const MonitoredProperty& monitored);
  bool AddOrUpdateCovReference(const CovReferenceTerms& terms);
  // With its waiting changes.
  void RemoveCovReference(const MonitoredProperty& monitored);
  bool IsEmpty() const { return references_.empty(); }

  // Queues a change. True when the queue is to be sent at once.
  bool QueueReferenceNotification(Reference& reference, const BACnetAbstractSyntaxType& value, int64_t now);
  bool HasQueuedNotifications() const { return queue_.GetCount() != 0; }
  BACnetStackCOVNotificationQueue& GetNotificationQueue() { return queue_; }

 private:
  static constexpr size_t kMaxWaitingChanges = 16;

  bool AddNotification(const MonitoredProperty& monitored, const BACnetAbstractSyntaxType& value, int64_t timeOfChange);

  CovMultipleTerms terms_;
  References references_;
  BACnetStackCOVNotificationQueue queue_;
};

}  // namespace QVRBACnetStack
