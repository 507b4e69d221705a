/*
 * Answers property reads from values worked out on demand, object states, stored values and host
 * callbacks. GetGeneratedPropertyValue runs BuildGeneratedPropertyValue under an allocation guard,
 * and that asks the common properties first, then the device's own, then the object's states and
 * last the array builder. A source that returns declined hands the read to the next one, while
 * served or failed ends the search. The value goes out through read.value and the reason for a
 * failure through read.error.
 */
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/ArrayProperties.h"
#include "stack/database/generated/CommandProperties.h"
#include "stack/database/generated/DeviceProperties.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostValueReader.h"
#include "stack/objects/ObjectStateTable.h"
#include "stack/objects/access/BACnetStackAccessUser.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {

// The computation reports into ownError, so read.error stays untouched while the host still has a
// chance to answer. Only a failed computation leads to the host; a declined one is returned as it
// is.
static PropertyResult BuildStatusFlags(const ObjectContext& context, const PropertyRead& read) {
  BACnetStackErrorContainer ownError;
  const PropertyResult computed =
      BACnetBusinessLogic::GetStatusFlags(context.device, context.object, context.callbacks, read.value, ownError);
  if (!computed.IsFailed()) return computed;

  // A property behind the flags is unreadable; the host may still know the flags themselves.
  std::array<uint8_t, kLentBufferLength> room{};
  LentBuffer bits{room};
  // Stays success when there is no callback or when the host sets no code, so the computation's
  // own error code is passed along below as the alternative.
  ErrorCode code = ErrorCode::success;
  const auto& callback = context.callbacks.CallbackGetPropertyBitString;
  // BACnet status flags are four bits, so a host that fills in three is treated as if it had not
  // answered. The buffer holds one byte for each flag, which is why the bit count also serves as
  // the byte count below.
  if (callback && callback(context.AddressOf(read.property), bits, code) &&
      bits.length == BACnetStatusFlags::kBitCount) {
    return read.Answer<BACnetPrimitiveBitSTRING>(Octets(room).first(bits.length));
  }
  return SetErrorFromHostErrorCode(read.error, code, ownError.GetErrorCode());
}

static PropertyResult ReadCommonProperty(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::objectIdentifier:
      return read.Answer<BACnetPrimitiveObjectIdentifier>(context.object);
    case PropertyId::objectType:
      return read.Answer<BACnetPrimitiveENUM>(context.object.GetObjectType());
    case PropertyId::statusFlags:
      return BuildStatusFlags(context, read);
    case PropertyId::propertyList:
      return context.device.BuildPropertyList(context.object, read);
    default:
      // Other properties get a try as command properties here, before the device or any state is
      // asked.
      return ReadCommandProperty(context, read);
  }
}

// A lift that is metered by another object reads 0.0 itself (clause 12.59); any other asks the host. Declined leaves
// the value to the read engine's other sources.
static PropertyResult BuildLiftOrEscalatorEnergyMeter(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildLiftOrEscalatorEnergyMeter">;
  if (context.IsEnabled(PropertyId::energyMeterRef)) {
    const BACnetAbstractSyntaxType* stored =
        context.device.GetStoredDBValue(context.object, PropertyId::energyMeterRef);
    // Both a missing stored value and one of another type leave meter null. Either way the read is
    // declined before the host is asked, because it is unknown whether another object does the
    // metering.
    const auto* meter = stored ? stored->GetAs<BACnetDeviceObjectReference>() : nullptr;
    if (!meter) {
      Here().Error("%s", stored ? "energy meter ref does not exist" : "could not get the stored energy meter ref");
      return PropertyResult::declined;
    }
    // Only the instance decides. A reference with instance 7 gives 0.0 without calling the host,
    // while kNoInstance means that no meter is named and the host is asked below.
    if (meter->GetObjectIdentifier().GetInstance() != BACnetObjectIdentifier::kNoInstance) {
      return read.Answer<BACnetPrimitiveREAL>(0.0f);
    }
  }
  if (!context.callbacks.CallbackGetPropertyReal) {
    Here().Error("CallbackGetPropertyReal does not exist");
    return PropertyResult::declined;
  }
  float energy = 0;
  ErrorCode refusal = ErrorCode::success;
  // The refusal code is not passed on: a host that cannot answer leads to declined, not to a
  // failed read.
  if (!context.callbacks.CallbackGetPropertyReal(context.AddressOf(PropertyId::energyMeter), energy, refusal)) {
    Here().Error("failed to get the energy meter value from the callback");
    return PropertyResult::declined;
  }
  if (!read.value.InsertObjectAndTakeControl(TryMake<BACnetPrimitiveREAL>(energy))) {
    Here().Error("out of memory when inserting energy meter value");
    return PropertyResult::declined;
  }
  return PropertyResult::served;
}

// A stored value wins, and only its first element is used. With nothing stored, or an empty value,
// the answer is streamAccess.
static PropertyResult BuildFileAccessMethod(const ObjectContext& context, const PropertyRead& read) {
  const BACnetAbstractSyntaxType* stored = context.device.GetStoredDBValue(context.object, read.property);
  if (stored && stored->GetSize() != 0) return read.AnswerCopyOf(*stored->GetObjectAt(0));
  return read.Answer<BACnetPrimitiveENUM>(FileAccessMethod::streamAccess);
}

// Most objects without a state are the host's, but a log, a Notification Class or a Network Port is nothing without
// one.
static PropertyResult ReadWithoutState(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  // The aborts and the unknownObject error end the read, so neither the alarm-and-event state nor
  // the array builder is asked after them. A declined result lets both have their turn.
  switch (context.object.GetObjectType()) {
    case ObjectType::trendLog:
      return Abort({read.error, Here()}, AbortReason::other, "did not find the trend log");
    case ObjectType::trendLogMultiple:
      return Abort({read.error, Here()}, AbortReason::other, "did not find the trend log multiple");
    case ObjectType::eventLog:
      return Abort({read.error, Here()}, AbortReason::other, "did not find the event log");
    case ObjectType::networkPort:
      return ReadNetworkPortProperty(context, read);
    case ObjectType::notificationClass:
      return Error(read.error, ErrorClass::object, ErrorCode::unknownObject);
    case ObjectType::accessUser:
      // A user state is made on demand here. When none can be had the read is declined, whereas a
      // write in the same position aborts with outOfResources.
      if (auto* user = BACnetStackAccessUser::GetOrCreateAccessUser(context)) return user->ReadGenerated(context, read);
      return PropertyResult::declined;
    case ObjectType::escalator:
    case ObjectType::lift:
      if (read.property == PropertyId::energyMeter) return BuildLiftOrEscalatorEnergyMeter(context, read);
      return PropertyResult::declined;
    case ObjectType::file:
      if (read.property == PropertyId::fileAccessMethod) return BuildFileAccessMethod(context, read);
      return PropertyResult::declined;
    default:
      return PropertyResult::declined;
  }
}

// The object's own state and its alarm-and-event state, in the order that its type wants.
static PropertyResult ReadFromStates(const ObjectContext& context, const PropertyRead& read) {
  ObjectState* state = context.device.FindState(context.object);
  // For these types the alarm-and-event state goes first and the object's own state gets only what
  // that one declines. If such an object has no state, ReadWithoutState is not called either.
  const bool askedLast = IsAskedAfterReporting(context.object.GetObjectType());

  PropertyResult result = PropertyResult::declined;
  if (!askedLast) result = state ? state->ReadGenerated(context, read) : ReadWithoutState(context, read);
  if (result.IsDeclined() && context.device.IsIntrinsicReportingProperty(context.object, read.property)) {
    // The pointer is used without a null check, so IsIntrinsicReportingProperty must be true only
    // for objects that have an alarm-and-event state.
    result = context.device.FindAlarmAndEventState(context.object)->ReadGenerated(context, read);
  }
  if (result.IsDeclined() && askedLast && state) result = state->ReadGenerated(context, read);
  return result;
}

// Turns running out of memory into an abort of this one read. Other failures come back with the
// error that their builder set.
PropertyResult BACnetDBDevice::GetGeneratedPropertyValue(BACnetObjectIdentifier object,
                                                         const BACnetStackCallbacks& callbacks,
                                                         const PropertyRead& read) {
  const ObjectContext context{*this, callbacks, object};
  PropertyResult result = PropertyResult::declined;
  // A builder that runs out of memory without answering it fails the read, rather than the request's processing.
  const bool isBuilt = TryAllocate([&] { result = BuildGeneratedPropertyValue(context, read); });
  // A builder can also return normally although its answer was lost. A failed result with
  // isAnswerLost set is therefore handled like an allocation that did not succeed.
  if (isBuilt && !(result.IsFailed() && read.isAnswerLost)) return result;
  // Clears whatever a builder had put in before it stopped, so that no partial value accompanies
  // the abort.
  read.value.Reset();
  return Abort(read.error, AbortReason::outOfResources,
               "Out of memory reading property=[%u] of objectType=[%u], objectInstance=[%u]",
               static_cast<unsigned>(read.property), static_cast<unsigned>(object.GetObjectType()),
               object.GetInstance());
}

// The order matters: the common properties come before the device's, so the device object's
// identifier and type are answered in the same way as those of other objects.
PropertyResult BACnetDBDevice::BuildGeneratedPropertyValue(const ObjectContext& context, const PropertyRead& read) {
  const BACnetObjectIdentifier object = context.object;
  PropertyResult result = ReadCommonProperty(context, read);
  // Where these two decline, the host answers and no state is asked.
  if (read.property == PropertyId::statusFlags || read.property == PropertyId::currentCommandPriority) return result;

  if (result.IsDeclined() && object == GetDeviceIdentifier()) result = ReadDeviceProperty(context, read);
  if (result.IsDeclined()) result = ReadFromStates(context, read);
  // A Notification Class stops here even when its state declined, so its arrays must come from
  // that state and not from BuildArrayProperty.
  if (!result.IsDeclined() || object.GetObjectType() == ObjectType::notificationClass) return result;

  // The profile that came with the read decides when there is one; otherwise the device looks the
  // property up. A property that is not an array ends as declined.
  const bool isArray = read.profile ? read.profile->IsArray() : IsPropertyAnArray(object, read.property);
  return isArray ? BuildArrayProperty(context, read) : PropertyResult::declined;
}

}  // namespace QVRBACnetStack
