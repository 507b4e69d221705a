/*
 * Answers a read of one property by asking a chain of sources in turn until one of them does not
 * decline. CheckRead first rejects reads that cannot be answered and fills the profile that later
 * steps rely on. Then come the device's generated values, the data link if the object is a Network
 * Port, the host's callbacks, the stored value and last a fallback. A declined result passes
 * control on, while served or failed ends the chain. What the host refused is carried along in a
 * HostRefusal, because the fallback picks its error from it.
 */
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/DefaultValues.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/BbmdProperties.h"
#include "stack/logic/HostProperties.h"
#include "stack/types/addressing/BACnetHostNPort.h"

namespace QVRBACnetStack {
namespace {

constexpr float kDefaultCovIncrement = 1.0f;

// Renames the log site so that the helpers report their errors under GetProperty, the entry point,
// and not under their own names.
constexpr LogSite InGetProperty(LogSite site = {}) {
  return site.Named("QVRBACnetStack::BACnetBusinessLogic::GetProperty");
}

bool IsLog(ObjectType type) {
  return type == ObjectType::trendLog || type == ObjectType::trendLogMultiple || type == ObjectType::eventLog ||
         type == ObjectType::auditLog;
}

// The properties for which a made-up value would mislead.
bool HasNoDefault(ObjectType type, PropertyId property) {
  switch (property) {
    case PropertyId::localDate:
    case PropertyId::localTime:
    case PropertyId::numberOfStates:
    case PropertyId::presentValue:
    case PropertyId::relinquishDefault:
      return true;
    // From here on the object type decides as well: recordCount has no default in a file, but
    // gives false for a trend log, so ReadFallback may go on to a default value.
    case PropertyId::archive:
    case PropertyId::fileSize:
    case PropertyId::fileType:
    case PropertyId::modificationDate:
    case PropertyId::readOnly:
    case PropertyId::recordCount:
      return type == ObjectType::file;
    case PropertyId::apduLength:
      return type == ObjectType::networkPort;
    case PropertyId::carDoorStatus:
    case PropertyId::carMovingDirection:
    case PropertyId::carPosition:
      return type == ObjectType::lift;
    case PropertyId::operationDirection:
      return type == ObjectType::escalator;
    case PropertyId::passengerAlarm:
      return type == ObjectType::escalator || type == ObjectType::lift;
    default:
      return false;
  }
}

}  // namespace

// The order decides which error the client sees: a missing object gives unknownObject before its
// properties are looked at. The profile is filled only by the descriptor lookup, so callers may
// use it only after a true result.
static bool CheckRead(const ObjectContext& context, const PropertyRead& read, BACnetPropertyProfile& profile) {
  const ObjectType type = context.object.GetObjectType();
  if (!context.device.ObjectExists(context.object)) {
    return Error({read.error, InGetProperty()}, ErrorClass::object, ErrorCode::unknownObject,
                 "Object does not exist, objectType[%u], objectInstance=[%u]", unsigned(type), context.GetInstance());
  }
  if (!context.IsEnabled(read.property)) {
    return Error({read.error, InGetProperty()}, ErrorClass::property, ErrorCode::unknownProperty,
                 "Property does not exist, objectType[%u], objectInstance=[%u], propertyIdentifier=[%u]",
                 unsigned(type), context.GetInstance(), unsigned(read.property));
  }
  if (!context.device.GetPropertyDescriptor(context.object, read.property, profile)) {
    return Error({read.error, InGetProperty()}, ErrorClass::property, ErrorCode::unknownProperty,
                 "PANIC - should not be possible to error here");
  }
  // Depends on the profile from the lookup above, so it cannot move ahead of it.
  if (read.arrayIndex && !profile.IsArray()) {
    return Error({read.error, InGetProperty()}, ErrorClass::property, ErrorCode::propertyIsNotAnArray,
                 "Property is not an array");
  }
  if (read.property == PropertyId::logBuffer && IsLog(type)) {
    return Error({read.error, InGetProperty()}, ErrorClass::property, ErrorCode::readAccessDenied,
                 "The logBuffer property of a trend log, trend log multiple, event log or audit log object must be "
                 "polled using the ReadRange service");
  }
  return true;
}

// The site comes from the caller because the two addresses report a failure under different
// function names.
static PropertyResult AnswerHost(const PropertyRead& read, const BACnetHostNPort& host, const char* propertyName,
                                 const LogSite& site) {
  if (read.value.Emplace<BACnetHostNPort>(host)) return PropertyResult::served;
  return Abort({read.error, site}, AbortReason::outOfResources, "Failed to encode the %s", propertyName);
}

// What a Network Port's state has left open, and no callback could give.
static PropertyResult ReadFromDataLink(const BACnetDataLinkIPv4* link, const PropertyRead& read) {
  using FdBbmdAddress = ReportsAs<"QVRBACnetStack::BuildNetworkPortFdBbmdAddressNotServedByApplication">;
  // These two addresses are answered even when link is null, so for them this function does not
  // decline and the host callbacks and the stored value are not tried.
  if (read.property == PropertyId::fdBbmdAddress) {
    return AnswerHost(read, GetFdBbmdAddress(link), "fdBbmdAddress", FdBbmdAddress());
  }
  if (read.property == PropertyId::bacnetIpGlobalAddress) {
    return AnswerHost(read, BACnetHostNPort(uint16_t{0}), "bacnetIpGlobalAddress", InGetProperty());
  }
  return link ? ReadBbmdProperty(*link, read) : PropertyResult::declined;
}

static PropertyResult ReadFromHost(const ObjectContext& context, const PropertyRead& read, HostRefusal& refusal) {
  // Dereferences the profile pointer, so the read must be the copy that GetProperty has completed.
  if (GetValueUsingCallbacks(context, read.property, read.arrayIndex, *read.profile, read.value, refusal)) {
    return PropertyResult::served;
  }
  // Only a refusal whose code can be recorded ends the read here. With any other refusal the chain
  // goes on, and ReadFallback still sees it through the shared refusal.
  if (refusal.refused && RecordHostErrorCode(read.error, refusal.code)) return PropertyResult::failed;
  return PropertyResult::declined;
}

static PropertyResult ReadStoredValue(const ObjectContext& context, const PropertyRead& read) {
  const BACnetAbstractSyntaxType* stored = context.device.GetStoredDBValue(context.object, read.property);
  if (!stored) return PropertyResult::declined;
  read.value = *stored;
  // An invalid copy of a valid original means that the copy failed. If the stored value is itself
  // invalid, the copy matches it and is served as it is.
  if (read.value.IsValid() || !stored->IsValid()) return PropertyResult::served;
  return Abort({read.error, InGetProperty()}, AbortReason::outOfResources,
               "Failed to copy the stored value for the property");
}

static PropertyResult ReadFallback(const ObjectContext& context, const PropertyRead& read, const HostRefusal& refusal,
                                   const BACnetDataLinkIPv4* ipLink) {
  const Datatype datatype = read.profile->datatype;
  // A registration's lifetime is the one that the BBMD was given.
  if (read.property == PropertyId::fdSubscriptionLifetime && ipLink && ipLink->IsForeignDevice()) {
    if (read.value.Emplace<BACnetPrimitiveUINT>(ipLink->GetForeignDeviceTimeToLive())) return PropertyResult::served;
    return Abort({read.error, InGetProperty()}, AbortReason::outOfResources,
                 "Failed to encode the registered foreign device time-to-live");
  }
  // Only a plain REAL gets 1.0. An increment of another datatype, or a read with an index, goes on
  // to the general rules below.
  if (read.property == PropertyId::covIncrement && !read.arrayIndex && datatype == Datatype::real) {
    if (read.value.Emplace<BACnetPrimitiveREAL>(kDefaultCovIncrement)) return PropertyResult::served;
    return Abort({read.error, InGetProperty()}, AbortReason::outOfResources,
                 "Failed to encode the default COV_Increment");
  }
  // The error tells the two cases apart: a file's fileSize that no source supplied gives
  // valueNotInitialized, but readAccessDenied if the host had refused it.
  if (HasNoDefault(context.object.GetObjectType(), read.property)) {
    return read.Refuse(refusal.refused ? ErrorCode::readAccessDenied : ErrorCode::valueNotInitialized);
  }
  // Has to come before the list branch, which would otherwise turn a list the host failed to
  // deliver into a successful empty one.
  if (refusal.listFailed) return SetErrorFromHostErrorCode(read.error, refusal.code, ErrorCode::readAccessDenied);
  if (read.profile->IsList()) {
    if (datatype == Datatype::enumerated && context.callbacks.CallbackGetListOfEnumerations) {
      return read.Refuse(ErrorCode::readAccessDenied);
    }
    // Setting the value valid without inserting an element is what makes the answer an empty list.
    read.value.SetValid(true);
    return PropertyResult::served;
  }
  return PropertyResult::From(
      GetDefaultPropertyValue(context.device, context.object, read.property, datatype, read.value), read.error);
}

bool BACnetBusinessLogic::GetProperty(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                      BACnetObjectIdentifier object, const PropertyRead& request,
                                      BACnetDataLink* receivingLink) {
  const ObjectContext context{device, callbacks, object};
  BACnetPropertyProfile profile;
  if (!CheckRead(context, request, profile)) return false;
  // The copy exists to carry the profile pointer. It points into this stack frame, so the read
  // must not be kept beyond the call.
  PropertyRead read = request;
  read.profile = &profile;

  HostRefusal refusal;
  const BACnetDataLinkIPv4* ipLink = nullptr;
  PropertyResult result = device.GetGeneratedPropertyValue(object, callbacks, read);
  // ipLink is set only in this branch. It stays null for other object types and when a generated
  // value was found, which is why ReadFallback tests it without checking the type.
  if (result.IsDeclined() && object.GetObjectType() == ObjectType::networkPort) {
    ipLink = GetIPv4DataLinkForNetworkPort(device, receivingLink, object);
    result = ReadFromDataLink(ipLink, read);
    if (result.IsFailed() && read.isAnswerLost) {
      // A table read can fail after some entries were inserted, so the value is emptied to keep a
      // partial list from the caller.
      read.value.Reset();
      Log().Error("Out of memory reading property=[%u] of objectType=[%u], objectInstance=[%u]",
                  static_cast<unsigned>(read.property), static_cast<unsigned>(object.GetObjectType()),
                  object.GetInstance());
    }
  }
  // The order is the precedence: a host answer hides a stored value, and a stored value hides a
  // default.
  if (result.IsDeclined()) result = ReadFromHost(context, read, refusal);
  if (result.IsDeclined()) result = ReadStoredValue(context, read);
  if (result.IsDeclined()) result = ReadFallback(context, read, refusal, ipLink);
  return result.IsServed();
}

}  // namespace QVRBACnetStack
