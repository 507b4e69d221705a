/*
 * Holds the contexts of multiple-property COV subscribers and decides which have changes to send.
 * A changed value or an elapsed period is queued on the matching context, which goes on the
 * caller's due list at once or in a later Loop. Due lists hold plain pointers into the map, so the
 * caller must use them before a context is removed. The contexts can also be written out as the
 * list of active subscriptions.
 */
#include "stack/reporting/cov/BACnetStackActiveCOVMultipleSubcriptions.h"

#include <algorithm>
#include <tuple>

#include "stack/types/cov/BACnetCOVMultipleSubscription.h"

namespace QVRBACnetStack {

namespace {

using Store = BACnetStackActiveCOVMultipleSubcriptions;
using Reference = Store::Context::Reference;

// When memory runs out the changes stay queued, and a tick sends them.
void MarkDue(Store::Context& context, Store::DueContexts& due) {
  // The search keeps a context from being listed twice when several of its references change. The
  // pointer stays good while other contexts come and go, because a multimap does not move its
  // nodes.
  if (std::ranges::find(due, &context) == due.end()) TryAllocate([&] { due.push_back(&context); });
}

}  // namespace

// Completes the specification of one object before handing it over, so a failure on the way leaves
// no partial entry in the subscription.
static bool AppendSpecification(BACnetObjectIdentifier object, std::span<const Reference> references,
                                ListedIncrements& increments, BACnetCOVMultipleSubscription& subscription) {
  using Here = ReportsAs<
      "QVRBACnetStack::BACnetStackActiveCOVMultipleSubcriptions::BuildActiveCOVMultipleSubscriptionsProperty">;
  const auto type = static_cast<unsigned>(object.GetObjectType());
  const uint32_t instance = object.GetInstance();
  auto specification = TryMake<BACnetCovSubscriptionSpecification>(object.GetObjectType(), instance);
  if (!specification) {
    return Here().Error(
        "not enough memory to create BACnetCovSubscriptionSpecification for objectType=[%u], objectInstance=[%u]", type,
        instance);
  }
  for (const Reference& reference : references) {
    const auto& [monitored, increment, timestamped] = reference.GetTerms();
    const auto property = static_cast<unsigned>(monitored.property);
    auto listed = TryMake<BACnetCovReference>(monitored.property, monitored.arrayIndex,
                                              increments.Get(monitored, increment), timestamped);
    if (!listed) {
      return Here().Error(
          "not enough memory to create BACnetCovReference for objectType=[%u], objectInstance=[%u], "
          "propertyIdentifier=[%u]",
          type, instance, property);
    }
    if (!specification->InsertCovReferenceAndTakeControl(std::move(listed))) {
      return Here().Error(
          "failed to insert covReference into covSubscriptionSpecification for objectType=[%u], objectInstance=[%u], "
          "propertyIdentifier=[%u]",
          type, instance, property);
    }
  }
  if (subscription.InsertCovSubscriptionSpecificationAndTakeControl(std::move(specification))) return true;
  return Here().Error(
      "failed to insert covSubscriptionSpecification into covMultipleSubscription for objectType=[%u], "
      "objectInstance=[%u]",
      type, instance);
}

static bool AppendSubscription(const Store::Context& context, int64_t now, ListedIncrements& increments,
                               BACnetAbstractSyntaxType& list) {
  using Here = ReportsAs<
      "QVRBACnetStack::BACnetStackActiveCOVMultipleSubcriptions::BuildActiveCOVMultipleSubscriptionsProperty">;
  const auto& [subscriber, expiryTime, maxNotificationDelay] = context.GetTerms();
  // The recipient allocates too, before the subscription is made.
  std::unique_ptr<BACnetCOVMultipleSubscription> subscription;
  TryAllocate([&] {
    subscription =
        std::make_unique<BACnetCOVMultipleSubscription>(MakeRecipientProcess(subscriber), subscriber.confirmed,
                                                        GetTimeRemaining(expiryTime, now), maxNotificationDelay);
  });
  if (!subscription) return Here().Error("not enough memory to create BACnetCOVMultipleSubscription");
  for (const auto& [object, references] : context.GetReferences()) {
    if (!AppendSpecification(object, references, increments, *subscription)) return false;
  }
  if (list.InsertObjectAndTakeControl(std::move(subscription))) return true;
  return Here().Error("failed to insert covMultipleSubscription with subscriberProcessIdentifier=[%u]",
                      subscriber.processIdentifier);
}

BACnetStackCOVMultipleContextKey::BACnetStackCOVMultipleContextKey(const CovSubscriber& subscriber)
    : processIdentifier(subscriber.processIdentifier),
      confirmed(subscriber.confirmed),
      network(subscriber.address.GetSourceNetwork()) {
  if (!mac.Assign(subscriber.address.GetConnectionString()) || mac.empty()) {
    Log().Error("MacAddress is null or has invalid length");
  }
}

// Compares field by field, unconfirmed before confirmed and a shorter MAC before a longer one
// whatever its bytes. With the other fields equal, the one-byte MAC FF sorts before the two-byte
// MAC 01 02.
bool BACnetStackCOVMultipleContextKey::operator<(const BACnetStackCOVMultipleContextKey& other) const {
  return std::tuple(processIdentifier, confirmed, network, mac.size(), mac) <
         std::tuple(other.processIdentifier, other.confirmed, other.network, other.mac.size(), other.mac);
}

// Subscribing

bool Store::AddOrUpdateSubscription(const CovMultipleTerms& terms, const CovReferenceTerms& reference) {
  // A reference that is already held skips both limits, so a subscriber can renew it when the
  // table is full. The limits are checked before anything is created, so a refusal leaves no
  // trace.
  auto entry = FindContext(terms.subscriber);
  if (entry == contexts_.end() || !entry->second.FindCovReference(reference.monitored)) {
    if (!HasRoomForReference()) {
      return Log().Error("ActiveCOVMultipleSubscriptions is full, cannot add a new subscription");
    }
    if (CountReferencesTo(reference.monitored.object, reference.monitored.property) >= kMaxReferencesPerProperty) {
      return Log().Error("reached max number of COV-multiple subscriptions for this object and property");
    }
  }
  if (entry == contexts_.end()) TryAllocate([&] { entry = contexts_.emplace(terms.subscriber, terms); });
  // The terms are refreshed only once the reference is in, so an existing context keeps its old
  // lifetime and delay when this fails.
  if (entry != contexts_.end() && entry->second.AddOrUpdateCovReference(reference)) {
    entry->second.Refresh(terms);
    return true;
  }
  // A context made just above for a reference that could not be added would otherwise stay behind
  // with nothing to watch.
  if (entry != contexts_.end() && entry->second.IsEmpty()) contexts_.erase(entry);
  return Log().Error("Failed to add the COV reference to the COV-multiple context");
}

bool Store::IsCancelledBy(const Contexts::value_type& entry, const CovSubscriber& subscriber) {
  const auto& [key, context] = entry;
  return key.processIdentifier == subscriber.processIdentifier &&
         IsSameSubscriber(context.GetTerms().subscriber.address, subscriber.address);
}

void Store::RemoveContexts(const CovSubscriber& subscriber) {
  std::erase_if(contexts_, [&](const auto& entry) { return IsCancelledBy(entry, subscriber); });
}

void Store::RemoveReference(const CovSubscriber& subscriber, const MonitoredProperty& monitored) {
  // Several contexts can match, so the walk goes on after the first. Erasing invalidates the
  // iterator, so the next one then comes from erase.
  for (auto entry = contexts_.begin(); entry != contexts_.end();) {
    const bool isCancelled = IsCancelledBy(*entry, subscriber);
    if (isCancelled) entry->second.RemoveCovReference(monitored);
    entry = isCancelled && entry->second.IsEmpty() ? contexts_.erase(entry) : std::next(entry);
  }
}

// Scans instead of looking up by key, because equal keys do not prove that the subscriber is the
// same. Unlike a cancellation, this match needs the same confirmed flag, so one process can hold
// two contexts.
Store::Contexts::iterator Store::FindContext(const CovSubscriber& subscriber) {
  return std::ranges::find_if(contexts_, [&](const auto& entry) {
    const auto& [key, context] = entry;
    return key.processIdentifier == subscriber.processIdentifier && key.confirmed == subscriber.confirmed &&
           IsSameSubscriber(context.GetTerms().subscriber.address, subscriber.address);
  });
}

Store::Context* Store::GetContextValue(const CovSubscriber& subscriber) {
  const auto entry = FindContext(subscriber);
  return entry == contexts_.end() ? nullptr : &entry->second;
}

size_t Store::GetReferenceCount() const {
  size_t count = 0;
  for (const auto& [key, context] : contexts_) {
    for (const auto& [object, references] : context.GetReferences()) count += references.size();
  }
  return count;
}

bool Store::HasRoomForReference(size_t promised) const {
  // With a limit of 5 and 3 references held, one promised reference leaves room (4 < 5), but two
  // do not (5 < 5 is false).
  return totalLimit_ == 0 || GetReferenceCount() + promised < totalLimit_;
}

// Ignores the array index: references to the whole property, to element 1 and to element 2 count
// as three.
size_t Store::CountReferencesTo(BACnetObjectIdentifier object, PropertyId property) {
  size_t count = 0;
  for (auto& [key, context] : contexts_) {
    for (const Reference& reference : context.GetReferences(object)) {
      if (reference.GetTerms().monitored.property == property) ++count;
    }
  }
  return count;
}

// Changes

std::set<std::optional<uint32_t>> Store::CollectArrayIndexes(BACnetObjectIdentifier object, PropertyId property) {
  std::set<std::optional<uint32_t>> indexes;
  for (auto& [key, context] : contexts_) {
    for (const Reference& reference : context.GetReferences(object)) {
      const MonitoredProperty& monitored = reference.GetTerms().monitored;
      // The set merges the same index from several contexts. An index that cannot be stored for
      // lack of memory is left out.
      if (monitored.property == property) TryAllocate([&] { indexes.insert(monitored.arrayIndex); });
    }
  }
  return indexes;
}

void Store::CheckForChangeOfValue(const MonitoredProperty& monitored, const BACnetAbstractSyntaxType& value,
                                  std::optional<double> objectIncrement, bool force, int64_t now, DueContexts& due) {
  for (auto& [key, context] : contexts_) {
    Reference* reference = context.FindCovReference(monitored);
    // HasValueChanged comes before force because it also stores a changed value as the new basis
    // for comparison; with force first, that step would be skipped.
    if (!reference || !(reference->HasValueChanged(value, objectIncrement) || force)) continue;
    // A true result asks for sending now; otherwise the change waits for the deadline that Loop
    // checks, or for a later change that makes the context due.
    if (context.QueueReferenceNotification(*reference, value, now)) MarkDue(context, due);
  }
}

// Time

void Store::Loop(int64_t now, DueContexts& due) {
  // Expired contexts go first, so that the second pass does not list a pointer that this erasure
  // would leave dangling.
  std::erase_if(contexts_, [now](const auto& entry) { return HasExpired(entry.second.GetTerms().expiryTime, now); });
  for (auto& [key, context] : contexts_) {
    // A deadline of 0 passes the time test, which lets through changes left queued without one, so
    // the queue must also be checked for content.
    if (now >= context.GetNotificationQueue().GetSendDeadline() && context.HasQueuedNotifications()) {
      MarkDue(context, due);
    }
  }
}

std::set<BACnetObjectIdentifier> Store::CollectPresentValueObjects() const {
  std::set<BACnetObjectIdentifier> objects;
  for (const auto& [key, context] : contexts_) {
    for (const auto& [object, references] : context.GetReferences()) {
      for (const Reference& reference : references) {
        const MonitoredProperty& monitored = reference.GetTerms().monitored;
        if (monitored.property != PropertyId::presentValue || monitored.arrayIndex) continue;
        TryAllocate([&] { objects.insert(monitored.object); });
      }
    }
  }
  return objects;
}

void Store::CheckCOVPeriod(BACnetObjectIdentifier object, const BACnetAbstractSyntaxType& value, uint32_t period,
                           int64_t now, DueContexts& due) {
  for (auto& [key, context] : contexts_) {
    Reference* reference = context.FindCovReference({object, PropertyId::presentValue});
    if (!reference) continue;
    const int64_t last = reference->GetLastNotificationTime();
    // 0 means that no notification time is known yet, and the first check only starts the period.
    // With a period of 300, a check at 1000 sets the time to 1000, one at 1100 does nothing, and
    // one at 1400 queues the value.
    if (last == 0) {
      reference->SetLastNotificationTime(now);
    } else if (!IsWithinPeriod(last, period, now)) {
      reference->SetValue(value);
      if (context.QueueReferenceNotification(*reference, value, now)) MarkDue(context, due);
    }
  }
}

// The keys hold no times, so contexts can be shifted in place without upsetting the order of the
// map.
void Store::HandleTimeChange(int64_t seconds) {
  for (auto& [key, context] : contexts_) context.HandleTimeChange(seconds);
}

bool Store::BuildActiveCOVMultipleSubscriptionsProperty(int64_t now, ListedIncrements increments,
                                                        BACnetAbstractSyntaxType& list) const {
  for (const auto& [key, context] : contexts_) {
    if (AppendSubscription(context, now, increments, list)) continue;
    list.Reset();
    return false;
  }
  // Reached with no contexts too, so an empty list is a valid value.
  list.SetValid(true);
  return true;
}

}  // namespace QVRBACnetStack
