#pragma once

#include <map>
#include <utility>

#include "stack/reporting/cov/BACnetStackCOVSubscription.h"

namespace QVRBACnetStack {

// The subscriptions that SubscribeCOV and SubscribeCOVProperty have made at one device.
class BACnetStackActiveCOVSubscriptions {
 public:
  static constexpr size_t kMaxSubscriptionsPerProperty = 10;

  // The subscriptions to one property of one object, by subscriber process identifier.
  using Bucket = std::multimap<uint32_t, BACnetStackCOVSubscription>;
  // Only RemoveExpiredSubscriptions drops an empty bucket, so a walk over them survives the checks that it runs.
  using Buckets = std::map<std::pair<BACnetObjectIdentifier, PropertyId>, Bucket>;

  // `value` and `statusFlags` count as reported. A refresh is never refused for a limit.
  BACnetStackCOVSubscription* AddOrUpdateSubscription(const CovTerms& terms, const BACnetAbstractSyntaxType& value,
                                                      std::optional<StatusFlagBits> statusFlags,
                                                      BACnetStackErrorContainer& error);
  void RemoveSubscription(const CovTerms& terms);
  void RemoveExpiredSubscriptions(int64_t now);

  // The buckets of one object, for a range-based for.
  struct BucketRange {
    Buckets::iterator first;
    Buckets::iterator last;
    Buckets::iterator begin() const { return first; }
    Buckets::iterator end() const { return last; }
  };

  Buckets& GetBuckets() { return buckets_; }
  BucketRange GetBucketsOfObject(BACnetObjectIdentifier object);
  Bucket* GetSubscriptionBucket(BACnetObjectIdentifier object, PropertyId property);
  // With the expired ones that the next tick removes.
  size_t GetSubscriptionCount() const;
  // Over all buckets; 0 for no limit.
  void SetTotalLimit(uint32_t limit) { totalLimit_ = limit; }

  // Appends the entries of Active_COV_Subscriptions. It leaves the expired ones out, and to the tick: that property
  // can be subscribed to, and is then read in the middle of a walk over this table.
  bool GetActiveCOVSubscriptions(int64_t now, ListedIncrements increments, BACnetAbstractSyntaxType& list) const;

  // False when the check has run in this second already.
  bool SetLastCOVPeriodCheckTime(int64_t now) { return std::exchange(lastCovPeriodCheckTime_, now) != now; }
  // The clock was set: lifetimes and periods keep their length.
  void HandleTimeChange(int64_t seconds);

 private:
  BACnetStackCOVSubscription* FindSubscription(const CovTerms& terms);

  Buckets buckets_;
  uint32_t totalLimit_ = 0;
  int64_t lastCovPeriodCheckTime_ = 0;
};

}  // namespace QVRBACnetStack
