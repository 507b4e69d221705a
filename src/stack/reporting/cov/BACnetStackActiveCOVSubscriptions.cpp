/*
 * Files COV subscriptions under the object and property they watch, then by subscriber process.
 * Adding renews a match in place or, within the limits, builds a complete subscription and then
 * inserts it. Cancelling removes one entry but leaves its bucket; RemoveExpiredSubscriptions later
 * clears stale entries and empty buckets, so it must not run during a walk over them. The table
 * can also be listed as a property value.
 */
#include "stack/reporting/cov/BACnetStackActiveCOVSubscriptions.h"

#include "stack/encoding/Failure.h"
#include "stack/types/cov/BACnetCOVSubscription.h"

namespace QVRBACnetStack {

namespace {

// A subscription to an Access Point is filed under the time, which changes with every event, but is about the event.
BACnetObjectPropertyReference MakeListedReference(const CovTerms& terms) {
  const MonitoredProperty& monitored = terms.monitored;
  // Only a subscription that did not name a property is relisted; one made to accessEventTime as a
  // property is listed as it was asked for.
  const bool accessEvents = !terms.propertySubscription && monitored.property == PropertyId::accessEventTime;
  return {monitored.object, accessEvents ? PropertyId::accessEvent : monitored.property, monitored.arrayIndex};
}

}  // namespace

BACnetStackCOVSubscription* BACnetStackActiveCOVSubscriptions::AddOrUpdateSubscription(
    const CovTerms& terms, const BACnetAbstractSyntaxType& value, std::optional<StatusFlagBits> statusFlags,
    BACnetStackErrorContainer& error) {
  if (BACnetStackCOVSubscription* existing = FindSubscription(terms)) {
    if (existing->SetCOVSubscription(terms, value, statusFlags)) return existing;
    return Error(error, ErrorClass::resources, ErrorCode::outOfMemory, "failed to update the cov subscription");
  }
  // Expired subscriptions still count until they are removed. With a limit of 5, five held entries
  // refuse the sixth.
  if (totalLimit_ != 0 && GetSubscriptionCount() >= totalLimit_) {
    return Error(error, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                 "reached maximum number of active COV subscriptions supported, cannot add any more");
  }
  Bucket* bucket = nullptr;
  // Indexing creates the bucket when it is new. If a later step fails it stays behind empty, and
  // the next expiry pass clears it.
  if (!TryAllocate([&] { bucket = &buckets_[{terms.monitored.object, terms.monitored.property}]; })) {
    return Error(error, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                 "out of memory creating the COV subscriptions bucket");
  }
  if (bucket->size() >= kMaxSubscriptionsPerProperty) {
    return Error(error, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                 "reached max number of subscriptions for this object");
  }

  // Filled completely before it is inserted, so a failed copy leaves no half-made entry in the
  // bucket.
  BACnetStackCOVSubscription subscription;
  if (!subscription.SetCOVSubscription(terms, value, statusFlags)) {
    return Error(error, ErrorClass::resources, ErrorCode::outOfMemory, "failed to set the new cov subscription");
  }
  Bucket::iterator added;
  if (!TryAllocate([&] { added = bucket->emplace(terms.subscriber.processIdentifier, std::move(subscription)); })) {
    return Abort(error, AbortReason::other, "out of memory when trying to create a new(std::nothrow) subscription");
  }
  // Multimap nodes do not move, so the pointer holds until this subscription is removed.
  return &added->second;
}

BACnetStackCOVSubscription* BACnetStackActiveCOVSubscriptions::FindSubscription(const CovTerms& terms) {
  Bucket* bucket = GetSubscriptionBucket(terms.monitored.object, terms.monitored.property);
  if (!bucket) return nullptr;
  // The process identifier alone does not settle it, since different devices may use the same one,
  // so entries are compared by their terms.
  const auto entry = std::ranges::find_if(*bucket, [&](const auto& held) { return held.second.Matches(terms); });
  return entry == bucket->end() ? nullptr : &entry->second;
}

void BACnetStackActiveCOVSubscriptions::RemoveSubscription(const CovTerms& terms) {
  const BACnetStackCOVSubscription* subscription = FindSubscription(terms);
  if (!subscription) return;
  // Comparing addresses removes just the entry found, not others with the same process identifier.
  // The bucket must exist, because FindSubscription has just found the entry in it.
  std::erase_if(*GetSubscriptionBucket(terms.monitored.object, terms.monitored.property),
                [&](const auto& entry) { return &entry.second == subscription; });
}

void BACnetStackActiveCOVSubscriptions::RemoveExpiredSubscriptions(int64_t now) {
  for (auto& [key, bucket] : buckets_) {
    std::erase_if(bucket, [now](const auto& entry) { return HasExpired(entry.second.GetTerms().expiryTime, now); });
  }
  std::erase_if(buckets_, [](const auto& entry) { return entry.second.empty(); });
}

BACnetStackActiveCOVSubscriptions::BucketRange BACnetStackActiveCOVSubscriptions::GetBucketsOfObject(
    BACnetObjectIdentifier object) {
  // Keys sort by object and then by property, so the lowest and highest property values enclose
  // the object's buckets. For keys (A,1), (A,9), (B,1), the range of A ends at (B,1); an object
  // without buckets gives an empty range.
  return {buckets_.lower_bound({object, PropertyId{0}}), buckets_.upper_bound({object, PropertyId{UINT32_MAX}})};
}

BACnetStackActiveCOVSubscriptions::Bucket* BACnetStackActiveCOVSubscriptions::GetSubscriptionBucket(
    BACnetObjectIdentifier object, PropertyId property) {
  const auto entry = buckets_.find({object, property});
  return entry == buckets_.end() ? nullptr : &entry->second;
}

size_t BACnetStackActiveCOVSubscriptions::GetSubscriptionCount() const {
  size_t count = 0;
  for (const auto& [key, bucket] : buckets_) count += bucket.size();
  return count;
}

bool BACnetStackActiveCOVSubscriptions::GetActiveCOVSubscriptions(int64_t now, ListedIncrements increments,
                                                                  BACnetAbstractSyntaxType& list) const {
  for (const auto& [key, bucket] : buckets_) {
    for (const auto& [process, subscription] : bucket) {
      const CovTerms& terms = subscription.GetTerms();
      if (HasExpired(terms.expiryTime, now)) continue;
      // The recipient and the reference allocate too, before the entry is made.
      bool isListed = false;
      TryAllocate([&] {
        isListed = list.Emplace<BACnetCOVSubscription>(
            MakeRecipientProcess(terms.subscriber), MakeListedReference(terms), terms.subscriber.confirmed,
            GetTimeRemaining(terms.expiryTime, now), increments.Get(terms.monitored, terms.covIncrement));
      });
      // Still false when making the arguments or inserting the entry fails, so one test covers
      // both.
      if (!isListed) {
        return Log().Error("Out of memory when listing the COV subscription of subscriberProcessIdentifier=[%u]",
                           terms.subscriber.processIdentifier);
      }
    }
  }
  list.SetValid(true);
  return true;
}

void BACnetStackActiveCOVSubscriptions::HandleTimeChange(int64_t seconds) {
  // The times are not part of the keys, so shifting them in place keeps the order of the table.
  for (auto& [key, bucket] : buckets_) {
    for (auto& [process, subscription] : bucket) subscription.HandleTimeChange(seconds);
  }
}

}  // namespace QVRBACnetStack
