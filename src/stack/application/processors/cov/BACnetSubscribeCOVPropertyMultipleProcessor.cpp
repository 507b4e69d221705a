#include "stack/application/processors/cov/BACnetSubscribeCOVPropertyMultipleProcessor.h"

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/cov/BACnetSubscribeCOVProcessorHelpers.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

namespace {

using Request = BACnetSubscribeCOVPropertyMultipleRequest;
using Generator = BACnetStackMessageGenerator;

constexpr uint32_t kMaxNotificationDelay = 3600;  // seconds

struct SubscribeCOVPropertyMultipleResult {
  std::vector<CovReferenceTerms> stored;
  // The first failed subscription, while `failure` is set.
  MonitoredProperty failed{};
  BACnetStackErrorContainer failure;
};
using Result = SubscribeCOVPropertyMultipleResult;

BACnetStackActiveCOVMultipleSubcriptions& GetSubscriptions(const ServiceContext& context) {
  return context.device.GetTables().covMultipleSubscriptions;
}

CovReferenceTerms ToTerms(BACnetObjectIdentifier object, const BACnetCovReference& reference) {
  const BACnetPropertyReference& property = reference.GetMonitoredProperty();
  return {{object, property.GetPropertyIdentifier(), property.GetPropertyArrayIndex()},
          reference.GetCovIncrement(),
          reference.GetTimestamped()};
}

void CancelSubscriptions(const ServiceContext& context, const Request& request, const CovSubscriber& subscriber) {
  if (request.GetCovSubscriptionSpecificationCount() == 0) GetSubscriptions(context).RemoveContexts(subscriber);
  for (const BACnetCovSubscriptionSpecification& watched : request.GetCovSubscriptionSpecifications()) {
    for (const BACnetCovReference& reference : watched.GetCovReferences()) {
      GetSubscriptions(context).RemoveReference(subscriber,
                                                ToTerms(watched.GetObjectIdentifier(), reference).monitored);
    }
  }
}

// Subscribing

// Null when there is nothing wrong with them.
const char* FindFaultInTimes(const Request& request, uint32_t maxLifetime) {
  if (request.GetLifetime() == 0) return "A Lifetime of zero is not allowed for SubscribeCOVPropertyMultiple";
  if (request.GetLifetime() > maxLifetime)
    return "The Lifetime parameter is outside of the range supported by the device";
  if (request.GetMaxNotificationDelay() > kMaxNotificationDelay) {
    return "The Max Notification Delay parameter is outside of the range supported by the device";
  }
  if (request.GetMaxNotificationDelay() >= request.GetLifetime()) {
    return "The Max Notification Delay parameter is not less than the Lifetime parameter";
  }
  return nullptr;
}

}  // namespace

static bool CheckSubscribable(const ObjectContext& context, PropertyId property, BACnetStackErrorContainer& failure) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSubscribeCOVPropertyMultipleProcessor::AddOrUpdateSubscriptions">;
  if (!context.device.ObjectExists(context.object)) {
    return Error({failure, Here()}, ErrorClass::object, ErrorCode::unknownObject, "Specified object does not exist");
  }
  if (!context.IsEnabled(property)) {
    return Error({failure, Here()}, ErrorClass::property, ErrorCode::unknownProperty,
                 "Specified property does not exist");
  }
  if (!context.device.IsObjectSubscribable(context.object)) {
    return Error({failure, Here()}, ErrorClass::object, ErrorCode::optionalFunctionalityNotSupported,
                 "Specified object does not support COV-multiple notifications");
  }
  if (!context.device.IsPropertySubscribable(context.object, property)) {
    return Error({failure, Here()}, ErrorClass::property, ErrorCode::notCovProperty,
                 "Specified property does not support COV-multiple notifications");
  }
  return true;
}

static bool CheckArrayIndex(const ObjectContext& context, PropertyId property, uint32_t arrayIndex,
                            BACnetStackErrorContainer& failure) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSubscribeCOVPropertyMultipleProcessor::AddOrUpdateSubscriptions">;
  if (!context.device.IsPropertyAnArray(context.object, property)) {
    return Error({failure, Here()}, ErrorClass::property, ErrorCode::propertyIsNotAnArray,
                 "An array index is provided but the\tproperty is not an array");
  }
  if (arrayIndex == 0) return true;
  const auto element = ReadMonitoredValue(context, property, 0);
  const std::optional<double> size = element ? element->GetNumericValue() : std::nullopt;
  if (!size || arrayIndex <= *size) return true;
  return Error({failure, Here()}, ErrorClass::property, ErrorCode::invalidArrayIndex,
               "Array index [%u] exceeds the array size [%u]", arrayIndex, static_cast<uint32_t>(*size));
}

// Drops an increment that does not apply.
static bool CheckReference(const ServiceContext& context, CovReferenceTerms& terms,
                           BACnetStackErrorContainer& failure) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSubscribeCOVPropertyMultipleProcessor::AddOrUpdateSubscriptions">;
  const MonitoredProperty& monitored = terms.monitored;
  const ObjectContext object{context.device, context.callbacks, monitored.object};
  if (!CheckSubscribable(object, monitored.property, failure)) return false;
  if (monitored.arrayIndex && !CheckArrayIndex(object, monitored.property, *monitored.arrayIndex, failure))
    return false;

  if (!GetCOVIncrementDatatype(monitored) && !GetElementCOVIncrementDatatype(monitored)) terms.covIncrement.reset();
  if (!terms.covIncrement || IsValidCOVIncrement(*terms.covIncrement)) return true;
  return Error({failure, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
               "COV_Increment must be finite and non-negative, got=[%f]", *terms.covIncrement);
}

// The references before the first that fails. One that is named twice counts once, on its last terms.
static std::vector<CovReferenceTerms> CollectReferences(const ServiceContext& context, const Request& request,
                                                        BACnetStackCOVMultipleContextValue* existing, Result& result) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSubscribeCOVPropertyMultipleProcessor::AddOrUpdateSubscriptions">;
  std::vector<CovReferenceTerms> collected;
  size_t added = 0;
  for (const BACnetCovSubscriptionSpecification& watched : request.GetCovSubscriptionSpecifications()) {
    for (const BACnetCovReference& reference : watched.GetCovReferences()) {
      CovReferenceTerms terms = ToTerms(watched.GetObjectIdentifier(), reference);
      result.failed = terms.monitored;
      if (!CheckReference(context, terms, result.failure)) return collected;

      const auto earlier = std::ranges::find(collected, terms.monitored, &CovReferenceTerms::monitored);
      if (earlier != collected.end()) {
        *earlier = terms;
        continue;
      }
      const bool isNew = !existing || !existing->FindCovReference(terms.monitored);
      const bool fits = !isNew || GetSubscriptions(context).HasRoomForReference(added++);
      if (fits && TryAllocate([&] { collected.push_back(terms); })) continue;
      Error({result.failure, Here()}, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
            "No COV subscription specification can be created in the COV-multiple context due to resource limitations");
      return collected;
    }
  }
  return collected;
}

// A fault of the whole request goes into the context's error record, that of one reference into the result.
static bool AddOrUpdateSubscriptions(const ServiceContext& context, const Request& request,
                                     const CovSubscriber& subscriber, Result& result) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSubscribeCOVPropertyMultipleProcessor::AddOrUpdateSubscriptions">;
  if (!context.callbacks.CallbackGetSystemTime) {
    return Abort({context.error, Here()}, AbortReason::other, "CallbackGetSystemTime does not exist");
  }
  if (const char* fault = FindFaultInTimes(request, context.device.GetMaxSubscriptionLifetime())) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::valueOutOfRange, "%s", fault);
  }
  const CovMultipleTerms terms{subscriber, static_cast<int64_t>(context.callbacks.Now()) + request.GetLifetime(),
                               request.GetMaxNotificationDelay()};
  BACnetStackCOVMultipleContextValue* existing = GetSubscriptions(context).GetContextValue(subscriber);

  result.stored = CollectReferences(context, request, existing, result);
  for (auto reference = result.stored.begin(); reference != result.stored.end(); ++reference) {
    if (GetSubscriptions(context).AddOrUpdateSubscription(terms, *reference)) continue;
    result.failed = reference->monitored;
    result.stored.erase(reference, result.stored.end());
    return Error({result.failure, Here()}, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                 "The COV-multiple subscription could not be stored");
  }
  if (result.failure.IsSet()) return false;
  if (existing && result.stored.empty()) existing->Refresh(terms);
  return true;
}

namespace {

// The first notification

using InitialValues = std::vector<std::pair<MonitoredProperty, BACnetAbstractSyntaxType>>;

}  // namespace

// Queues the value of each reference that can be read, and keeps it in `values` too. False when there is none.
static bool PrepareInitialCOVNotificationPropertyValues(const ServiceContext& context,
                                                        std::span<const CovReferenceTerms> references,
                                                        BACnetStackCOVNotificationQueue& queue, InitialValues& values) {
  using Here = ReportsAs<
      "QVRBACnetStack::BACnetSubscribeCOVPropertyMultipleProcessor::PrepareInitialCOVNotificationPropertyValues">;
  const auto now = static_cast<int64_t>(context.callbacks.Now());
  for (const CovReferenceTerms& reference : references) {
    const auto& [object, property, arrayIndex] = reference.monitored;
    const auto type = static_cast<unsigned>(object.GetObjectType());
    auto value = ReadMonitoredValue({context.device, context.callbacks, object}, property, arrayIndex);
    if (!value) {
      Here().Error(
          "failed to get property for CovMultipleSubscription - skipped in the initial notification: objectType=[%u], "
          "objectInstance[%u], propertyIdentifier=[%u], usePropertyArrayIndex=[%u], propertyArrayIndex=[%u]",
          type, object.GetInstance(), static_cast<unsigned>(property), arrayIndex ? 1u : 0u, arrayIndex.value_or(0));
      continue;
    }
    BACnetStackCOVQueuedNotification change{reference.monitored, CloneValue(*value), reference.timestamped ? now : 0};
    if (!change.value) {
      Here().Error(
          "out of memory for the COV Queued Notification - skipped in the initial notification: objectType=[%u], "
          "objectInstance[%u], propertyIdentifier=[%u]",
          type, object.GetInstance(), static_cast<unsigned>(property));
      continue;
    }
    if (!queue.InsertCOVQueuedNotificationAndTakeControl(std::move(change))) {
      return Here().Error("failed to insert COV Queued Notification");
    }
    TryAllocate([&] { values.emplace_back(reference.monitored, std::move(*value)); });
  }
  return queue.GetCount() != 0;
}

static bool SendInitialNotification(const ServiceContext& context, const CovSubscriber& subscriber, uint32_t lifetime,
                                    std::span<const CovReferenceTerms> references, const LogSite& site = {}) {
  BACnetStackCOVNotificationQueue queue;
  InitialValues values;
  if (!PrepareInitialCOVNotificationPropertyValues(context, references, queue, values)) {
    return site.Error("Error occurred when getting the initial values of the subscribed property values");
  }
  if (!Generator::SendCOVNotificationMultipleUsingDataLink(context.device, context.link, subscriber, lifetime, queue)) {
    return site.Error("The initial COV notification was not sent - no baseline is recorded");
  }
  BACnetStackCOVMultipleContextValue* subscription = GetSubscriptions(context).GetContextValue(subscriber);
  for (const auto& [monitored, value] : values) {
    if (auto* reference = subscription ? subscription->FindCovReference(monitored) : nullptr)
      reference->SetValue(value);
  }
  return true;
}

bool BACnetSubscribeCOVPropertyMultipleProcessor::Process(const ServiceContext& context, const Request& request) {
  if (request.HasLifetime() != request.HasMaxNotificationDelay()) {
    return Reject(context.error, RejectReason::missingRequiredParameter,
                  "SubscribeCOVPropertyMultiple requires both Lifetime and Max Notification Delay for a subscription "
                  "(or neither, for a cancellation) - exactly one was present");
  }
  if (request.HasLifetime() && !request.HasIssueConfirmedNotifications()) {
    return Reject(context.error, RejectReason::missingRequiredParameter,
                  "SubscribeCOVPropertyMultiple with a Lifetime requires Issue Confirmed Notifications");
  }
  const CovSubscriber subscriber{request.GetSubscriberProcessIdentifier(), context.parameters,
                                 request.GetIssueConfirmedNotifications()};
  if (!request.HasLifetime()) {
    CancelSubscriptions(context, request, subscriber);
    Generator::SendSimpleAck(context, Request::kService);
    return true;
  }

  Result result;
  const bool subscribed = AddOrUpdateSubscriptions(context, request, subscriber, result);
  if (subscribed) {
    Generator::SendSimpleAck(context, Request::kService);
  } else if (result.failure.IsSet()) {
    Log().Error("Error occurred when processing the subscriptions");
    Generator::SendSubscribeCOVPropertyMultipleErrorFirstFailedSubscription(
        context, result.failed, result.failure.GetErrorClass(), result.failure.GetErrorCode());
  } else {
    Log().Error("Error occurred when processing the SubscribeCOVPropertyMultiple request");
    if (context.error.GetKind() != OutcomeKind::error) return false;
    Generator::SendSubscribeCOVPropertyMultipleError(context, context.error.GetErrorClass(),
                                                     context.error.GetErrorCode());
    context.error.Clear();
  }
  if (!result.stored.empty()) SendInitialNotification(context, subscriber, request.GetLifetime(), result.stored);
  return subscribed;
}

}  // namespace QVRBACnetStack
