#include "stack/application/processors/cov/BACnetSubscribeCOVProcessor.h"

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/cov/BACnetSubscribeCOVProcessorHelpers.h"
#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {

namespace {

namespace Helper = BACnetSubscribeCOVProcessorHelper;

// The types of Table 13-1.
bool HasStandardCOVReporting(ObjectType type) {
  using enum ObjectType;
  constexpr ObjectType kOthers[] = {loop,
                                    multiStateInput,
                                    multiStateOutput,
                                    multiStateValue,
                                    lifeSafetyPoint,
                                    lifeSafetyZone,
                                    pulseConverter,
                                    loadControl,
                                    accessDoor,
                                    accessPoint,
                                    credentialDataInput,
                                    lightingOutput,
                                    binaryLightingOutput,
                                    staging};
  return type <= binaryValue || (type >= characterstringValue && type <= timeValue) ||
         std::ranges::count(kOthers, type) != 0;
}

CovSubscriber GetSubscriber(const ServiceContext& context, const BACnetCOVSubscriptionRequest& request) {
  return {request.GetSubscriberProcessIdentifier(), context.parameters, request.GetIssueConfirmedNotifications()};
}

bool IsCancellation(const BACnetCOVSubscriptionRequest& request) {
  return !request.HasLifetime() && !request.HasIssueConfirmedNotifications();
}

// It succeeds also when there is no such subscription.
bool Cancel(const ServiceContext& context, ConfirmedService service, const CovTerms& terms) {
  Helper::CancelCOVSubscription(context.device, terms);
  BACnetStackMessageGenerator::SendSimpleAck(context, service);
  return true;
}

bool Subscribe(const ServiceContext& context, ConfirmedService service, const CovTerms& terms, uint32_t lifetime,
               const LogSite& site = {}) {
  if (lifetime > context.device.GetMaxSubscriptionLifetime()) {
    return Error({context.error, site}, ErrorClass::services, ErrorCode::valueOutOfRange,
                 "lifetime parameter is out of range");
  }
  BACnetStackCOVSubscription* subscription = Helper::CreateOrUpdateCOVSubscription(
      {context.device, context.callbacks, terms.monitored.object}, terms, lifetime, context.error);
  if (!subscription) return site.Error("Error occurred when trying to create or update a cov subscription");

  BACnetStackMessageGenerator::SendSimpleAck(context, service);
  const bool sent =
      BACnetStackMessageGenerator::SendCOVNotificationUsingDataLink(context.device, context.link, *subscription);
  subscription->SetInitialNotificationPending(!sent);
  return true;
}

}  // namespace

bool BACnetSubscribeCOVProcessor::Process(const ServiceContext& context, const BACnetSubscribeCOVRequest& request) {
  const BACnetObjectIdentifier object = request.GetMonitoredObjectIdentifier();
  const ObjectType type = object.GetObjectType();
  const CovTerms terms{GetSubscriber(context, request), {object, COVMonitoredPropertyOfObjectType(type)}};
  if (IsCancellation(request)) return Cancel(context, request.kService, terms);

  if (!request.HasIssueConfirmedNotifications()) {
    return Reject(context.error, RejectReason::missingRequiredParameter,
                  "SubscribeCOV with a Lifetime requires Issue Confirmed Notifications");
  }
  if (!HasStandardCOVReporting(type) && !IsProprietary(type) &&
      !context.device.IsPropertySubscribable(object, PropertyId::presentValue)) {
    Log().Notice("ObjectType=[%u] does not support COV via the SubscribeCOV service", static_cast<unsigned>(type));
    return Error(context.error, ErrorClass::object, ErrorCode::optionalFunctionalityNotSupported);
  }
  return Subscribe(context, request.kService, terms, request.HasLifetime() ? request.GetLifetime() : 0);
}

bool BACnetSubscribeCOVPropertyProcessor::Process(const ServiceContext& context,
                                                  const BACnetSubscribeCOVPropertyRequest& request) {
  const BACnetPropertyReference& reference = request.GetMonitoredPropertyReference();
  const CovTerms terms{
      .subscriber = GetSubscriber(context, request),
      .monitored = {request.GetMonitoredObjectIdentifier(), reference.GetPropertyIdentifier(),
                    reference.GetPropertyArrayIndex()},
      .propertySubscription = true,
      .covIncrement = request.HasCovIncrement() ? std::optional(request.GetCovIncrement()) : std::nullopt};
  if (IsCancellation(request)) return Cancel(context, request.kService, terms);

  if (request.HasLifetime() != request.HasIssueConfirmedNotifications()) {
    return Reject(context.error, RejectReason::missingRequiredParameter,
                  "SubscribeCOVProperty requires both Lifetime and Issue Confirmed Notifications for a subscription "
                  "(or neither, for a cancellation) - exactly one was present");
  }
  if (request.GetLifetime() == 0) {
    return Error(context.error, ErrorClass::services, ErrorCode::valueOutOfRange,
                 "lifetime parameter of zero is not allowed for SubscribeCOVProperty");
  }
  return Subscribe(context, request.kService, terms, request.GetLifetime());
}

}  // namespace QVRBACnetStack
