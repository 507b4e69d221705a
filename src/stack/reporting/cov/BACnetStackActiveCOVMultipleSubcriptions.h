#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "stack/reporting/cov/BACnetStackCOVMultipleContextValue.h"

namespace QVRBACnetStack {

// Orders the contexts. It does not tell subscribers apart: all those on BACnet/SC have an empty MAC here.
struct BACnetStackCOVMultipleContextKey {
  explicit BACnetStackCOVMultipleContextKey(const CovSubscriber& subscriber);
  bool operator<(const BACnetStackCOVMultipleContextKey& other) const;

  uint32_t processIdentifier;
  bool confirmed;
  uint16_t network;
  SourceAddress mac;
};

// The subscriptions that SubscribeCOVPropertyMultiple has made at one device.
class BACnetStackActiveCOVMultipleSubcriptions {
 public:
  using Context = BACnetStackCOVMultipleContextValue;
  // The contexts whose queues the caller is to send now, each once.
  using DueContexts = std::vector<Context*>;

  // Over all contexts, and all elements of the property.
  static constexpr size_t kMaxReferencesPerProperty = 10;

  // Also refreshes the context. A refusal changes nothing.
  bool AddOrUpdateSubscription(const CovMultipleTerms& terms, const CovReferenceTerms& reference);
  // A cancellation reaches every context of the subscriber's process at its address, whether its notifications are
  // confirmed or not: a cancellation need not say which.
  void RemoveContexts(const CovSubscriber& subscriber);
  // A context goes with its last reference.
  void RemoveReference(const CovSubscriber& subscriber, const MonitoredProperty& monitored);

  Context* GetContextValue(const CovSubscriber& subscriber);
  bool IsEmpty() const { return contexts_.empty(); }
  size_t GetReferenceCount() const;
  // Of references, over all contexts; 0 for no limit.
  void SetTotalLimit(uint32_t limit) { totalLimit_ = limit; }
  // Whether one more reference fits, when `promised` others are added first.
  bool HasRoomForReference(size_t promised = 0) const;

  // Changes

  // The ways in which the property is watched: as a whole, or by one of these array indexes.
  std::set<std::optional<uint32_t>> CollectArrayIndexes(BACnetObjectIdentifier object, PropertyId property);
  // `force` reports the value even when it is the same.
  void CheckForChangeOfValue(const MonitoredProperty& monitored, const BACnetAbstractSyntaxType& value,
                             std::optional<double> objectIncrement, bool force, int64_t now, DueContexts& due);

  // Time

  // Drops the expired contexts, and finds those whose changes have waited long enough.
  void Loop(int64_t now, DueContexts& due);
  // False when the check has run in this second already.
  bool SetLastCOVPeriodCheckTime(int64_t now) { return std::exchange(lastCovPeriodCheckTime_, now) != now; }
  std::set<BACnetObjectIdentifier> CollectPresentValueObjects() const;
  // Reports Present_Value to those who have not heard of it for `period` seconds.
  void CheckCOVPeriod(BACnetObjectIdentifier object, const BACnetAbstractSyntaxType& value, uint32_t period,
                      int64_t now, DueContexts& due);
  // The clock was set: lifetimes and delays keep their length.
  void HandleTimeChange(int64_t seconds);

  // Appends the entries of Active_COV_Multiple_Subscriptions. A failure empties the list.
  bool BuildActiveCOVMultipleSubscriptionsProperty(int64_t now, ListedIncrements increments,
                                                   BACnetAbstractSyntaxType& list) const;

 private:
  using Contexts = std::multimap<BACnetStackCOVMultipleContextKey, Context>;

  Contexts::iterator FindContext(const CovSubscriber& subscriber);
  static bool IsCancelledBy(const Contexts::value_type& entry, const CovSubscriber& subscriber);
  size_t CountReferencesTo(BACnetObjectIdentifier object, PropertyId property);

  Contexts contexts_;
  uint32_t totalLimit_ = 0;
  int64_t lastCovPeriodCheckTime_ = 0;
};

}  // namespace QVRBACnetStack
