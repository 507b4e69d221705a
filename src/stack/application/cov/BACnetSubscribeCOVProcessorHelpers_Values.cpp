/*
 * Builds the list of values that a COV notification carries. PrepareCOVNotificationPropertyValues
 * picks one of three routes from the subscription's terms: a whole object, Value_Source, or a
 * single property. The first two walk a table chosen by object type, whose entries are filled from
 * the stored status flags, a copy of the monitored value or a fresh read; Value_Source then adds
 * entries of its own. A failure stops the work at once and may leave the notification partly
 * filled.
 */
#include "stack/application/cov/BACnetSubscribeCOVProcessorHelpers.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"

namespace QVRBACnetStack {

namespace BACnetSubscribeCOVProcessorHelper {

namespace {

// One entry of a notification's list of values.
struct Reported {
  PropertyId property;
  // Also selects the source of the value: with a name the property is read anew, without one the
  // entry gets a copy of the monitored value. Status flags are the exception and come from the
  // subscription.
  const char* name = nullptr;  // for the log, of a property that is read when the notification is built
  // An optional property is left out when the object does not have it; for the others a failed
  // read fails the whole notification.
  bool optional = false;
};

// Table 13-1.
using enum PropertyId;
// The order of the entries in these tables is the order in which they are put into the
// notification.
constexpr Reported kPlain[] = {{presentValue}, {statusFlags}};
constexpr Reported kLoop[] = {
    {presentValue}, {statusFlags}, {setpoint, "setpoint"}, {controlledVariableValue, "controlled variable value"}};
constexpr Reported kPulseConverter[] = {{presentValue}, {statusFlags}, {updateTime, "update time"}};
constexpr Reported kLoadControl[] = {{presentValue},
                                     {statusFlags},
                                     {requestedShedLevel, "requested shed level"},
                                     {startTime, "start time"},
                                     {shedDuration, "shed duration"},
                                     {dutyWindow, "duty window"}};
constexpr Reported kAccessDoor[] = {{presentValue}, {statusFlags}, {doorAlarmState, "door alarm state", true}};
// The nameless entry here is accessEventTime, not the access event, so the monitored value passed
// in has to be that time.
constexpr Reported kAccessPoint[] = {{accessEvent, "access event"},
                                     {statusFlags},
                                     {accessEventTag, "access event tag"},
                                     {accessEventTime},
                                     {accessEventCredential, "access event credential"},
                                     {accessEventAuthenticationFactor, "access event authentication factor", true}};
// Here the update time is the monitored value, and the present value is read when the notification
// is built.
constexpr Reported kCredentialDataInput[] = {{presentValue, "present value"}, {statusFlags}, {updateTime}};
constexpr Reported kStaging[] = {{presentValue}, {statusFlags}, {presentStage, "present stage"}};

// The span views a constant with static storage, so it stays valid after the return. A type
// without a table of its own reports the present value and status flags.
std::span<const Reported> GetReportedProperties(ObjectType type) {
  switch (type) {
    case ObjectType::loop:
      return kLoop;
    case ObjectType::pulseConverter:
      return kPulseConverter;
    case ObjectType::loadControl:
      return kLoadControl;
    case ObjectType::accessDoor:
      return kAccessDoor;
    case ObjectType::accessPoint:
      return kAccessPoint;
    case ObjectType::credentialDataInput:
      return kCredentialDataInput;
    case ObjectType::staging:
      return kStaging;
    default:
      return kPlain;
  }
}

}  // namespace

// Its line reports under the caller's name.
static bool Insert(BACnetCOVNotificationRequest& notification, PropertyId property,
                   std::unique_ptr<BACnetAbstractSyntaxType> value, std::optional<uint32_t> arrayIndex = {},
                   const LogSite& site = {}) {
  // Testing for null here lets callers pass on the result of an allocation or of CloneValue
  // unchecked. The value is owned by this function from the call on, even if it fails.
  if (!value) return site.Error("Failed to create an AbstractSyntaxType, out of memory");
  return notification.InsertPropertyValueAndTakeControl(
      TryMake<BACnetPropertyValue>(property, std::move(value), arrayIndex));
}

// Null when the read fails, or memory runs out.
static std::unique_ptr<BACnetAbstractSyntaxType> ReadNow(const ObjectContext& object, PropertyId property,
                                                         std::optional<uint32_t> arrayIndex = {}) {
  auto value = ReadMonitoredValue(object, property, arrayIndex);
  return value ? TryMake<BACnetAbstractSyntaxType>(std::move(*value)) : nullptr;
}

static std::unique_ptr<BACnetAbstractSyntaxType> GetValueForNotification(const ObjectContext& object,
                                                                         PropertyId property) {
  // Adds the log line that ReadNow leaves out, so its callers need only pass the failure on.
  if (auto value = ReadNow(object, property)) return value;
  return Log().Error("#1851: failed to get property=[%u] for the Value_Source COV notification",
                     static_cast<unsigned>(property));
}

static bool InsertStatusFlagsPropertyValue(const ObjectContext& object, std::optional<StatusFlagBits> flags,
                                           BACnetCOVNotificationRequest& notification) {
  // Nothing to report counts as success, so an object without status flags still gets its
  // notification.
  if (!flags || !object.IsEnabled(statusFlags)) return true;
  // The bits are taken by position, so these names must keep the order of the bit string that
  // ToStatusFlagBits copied.
  const auto [inAlarm, fault, overridden, isOutOfService] = *flags;
  auto value = TryMake<BACnetAbstractSyntaxType>();
  if (!value || !value->Emplace<BACnetStatusFlags>(inAlarm, fault, overridden, isOutOfService)) {
    return Log()
        .Named("InsertStatusFlagsPropertyValue")
        .Error("Failed to create status flags for COV Notification, out of memory");
  }
  return Insert(notification, statusFlags, std::move(value), {}, Log().Named("InsertStatusFlagsPropertyValue"));
}

// `monitored` fills the nameless entries and must hold the value of the property they stand for.
// For a loop object the list becomes a copy of it as the present value, the stored flags if there
// are any, and two fresh reads.
static bool InsertCOVNotificationValuesForObjectType(const ObjectContext& object,
                                                     const BACnetAbstractSyntaxType& monitored,
                                                     std::optional<StatusFlagBits> flags,
                                                     BACnetCOVNotificationRequest& notification) {
  for (const auto& [property, name, optional] : GetReportedProperties(object.object.GetObjectType())) {
    if (property == statusFlags) {
      if (!InsertStatusFlagsPropertyValue(object, flags, notification)) return false;
    } else if (!optional || object.IsEnabled(property)) {
      auto value = name ? ReadNow(object, property) : CloneValue(monitored);
      // Only a named entry is caught here; a failed copy of the monitored value is left to Insert,
      // which logs it as lack of memory.
      if (name && !value) return Log().Error("failed to get the %s", name);
      if (!Insert(notification, property, std::move(value))) return false;
    }
  }
  return true;
}

static bool InsertValueSourcePropertyValues(const ObjectContext& object, BACnetCOVNotificationRequest& notification) {
  const bool commandable = BACnetBusinessLogic::IsPropertyCommandable(object.device, object.object, presentValue);
  for (const PropertyId property : {valueSource, lastCommandTime, currentCommandPriority}) {
    // Value_Source is reported without a condition, the other two only by a commandable object
    // that has them. An object that is not commandable thus adds one entry here.
    if (property != valueSource && !(commandable && object.IsEnabled(property))) continue;
    auto value = GetValueForNotification(object, property);
    if (!value ||
        !Insert(notification, property, std::move(value), {}, Log().Named("InsertValueSourcePropertyValues"))) {
      return false;
    }
  }
  return true;
}

bool PrepareCOVNotificationPropertyValues(const ObjectContext& object, const BACnetStackCOVSubscription& subscription,
                                          BACnetCOVNotificationRequest& notification) {
  const CovTerms& terms = subscription.GetTerms();
  const std::optional<StatusFlagBits> flags = subscription.GetStatusFlags();
  if (!terms.propertySubscription) {
    return InsertCOVNotificationValuesForObjectType(object, subscription.GetValue(), flags, notification);
  }
  if (IsValueSourceSubscription(terms)) {
    // The subscription's stored value is Value_Source itself here, so the object's monitored value
    // has to be read afresh to fill the nameless entries.
    const auto value = GetValueForNotification(object, COVMonitoredPropertyOfObjectType(object.object.GetObjectType()));
    return value && InsertCOVNotificationValuesForObjectType(object, *value, flags, notification) &&
           InsertValueSourcePropertyValues(object, notification);
  }

  const MonitoredProperty& monitored = terms.monitored;
  // Read now rather than taken from the subscription, and with the array index, which must also go
  // into the entry so that the receiver knows which element it got.
  auto value = ReadNow(object, monitored.property, monitored.arrayIndex);
  if (!value) return Log().Error("failed to get the value");
  if (!Insert(notification, monitored.property, std::move(value), monitored.arrayIndex)) return false;
  // A subscription to the status flags has just reported them, so adding them again would list the
  // property twice. One to another property gets two entries if the object has flags, otherwise
  // one.
  return monitored.property == statusFlags || InsertStatusFlagsPropertyValue(object, flags, notification);
}

}  // namespace BACnetSubscribeCOVProcessorHelper

}  // namespace QVRBACnetStack
