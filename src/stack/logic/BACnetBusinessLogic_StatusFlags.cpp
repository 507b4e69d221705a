/*
 * Computes an object's status flags from its event state, reliability and out-of-service
 * properties. GetFlagSources maps the object type to a rule for each of the three, and
 * GetStatusFlags applies the rules in that order through the general property getters. An unknown
 * object, a type without rules or a value that cannot be stored makes it decline, while a source
 * that should be readable and is not ends it with an error.
 */
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/enums/EventEnums.h"
#include "stack/logic/BACnetBusinessLogic.h"

namespace QVRBACnetStack {
namespace {

// With ifPresent a disabled property is passed over, but an enabled one that cannot be read still
// counts as a failure. With always the getter is called without asking whether the property is
// enabled.
enum class Consult : uint8_t { never, ifPresent, always };

// When each of the three properties behind the flags is read. One that is not read leaves its flag FALSE.
struct FlagSources {
  Consult eventState;
  Consult reliability;
  Consult outOfService;
};

std::optional<FlagSources> GetFlagSources(ObjectType type) {
  using enum Consult;
  using enum ObjectType;
  // Tested ahead of the switch because the primitive value types are recognised by a predicate and
  // not by case labels.
  if (type == timer || IsPrimitiveValueType(type)) return FlagSources{ifPresent, ifPresent, ifPresent};
  switch (type) {
    // clang-format off
    case analogInput: case analogOutput: case analogValue: case binaryInput: case binaryOutput: case binaryValue:
    case loop: case multiStateInput: case multiStateOutput: case multiStateValue: case accumulator:
    case pulseConverter: case globalGroup: case accessDoor:
      // An analogInput with reliability disabled has its event state and out-of-service read, and
      // its fault flag stays FALSE.
      return FlagSources{always, ifPresent, always};
    case command: case device: case notificationClass: case auditReporter:
      return FlagSources{ifPresent, ifPresent, never};
    case eventEnrollment: case trendLog: case eventLog: case trendLogMultiple: case loadControl: case auditLog:
      return FlagSources{always, ifPresent, never};
    case program: case escalator: case lift: case lightingOutput: case binaryLightingOutput:
      return FlagSources{ifPresent, ifPresent, always};
    case schedule: case credentialDataInput: case networkPort:
      return FlagSources{ifPresent, always, always};
    case lifeSafetyPoint: case lifeSafetyZone: case accessPoint: case accessZone: case staging:
      return FlagSources{always, always, always};
    case accessCredential: case accessRights: case accessUser:
      return FlagSources{never, always, never};
    case notificationForwarder:
      return FlagSources{never, always, always};
    case channel:
      return FlagSources{never, ifPresent, always};
    default:
      // Having no rules is not an error in itself: the caller declines and leaves the error
      // container alone.
      return std::nullopt;
      // clang-format on
  }
}

// For these types a failed event state read is logged but does not stop the flags; the other two
// properties are still consulted.
bool ToleratesUnreadableEventState(ObjectType type) {
  return type == ObjectType::bitstringValue || type == ObjectType::lightingOutput ||
         type == ObjectType::binaryLightingOutput;
}

}  // namespace

PropertyResult BACnetBusinessLogic::GetStatusFlags(BACnetDBDevice& device, BACnetObjectIdentifier object,
                                                   const BACnetStackCallbacks& callbacks,
                                                   BACnetAbstractSyntaxType& value, BACnetStackErrorContainer& error) {
  const ObjectType type = object.GetObjectType();
  if (!device.ObjectExists(object)) {
    Log().Error("Object does not exist");
    return PropertyResult::declined;
  }
  const std::optional<FlagSources> sources = GetFlagSources(type);
  if (!sources) {
    Log().Error(
        "Attempting to build status flags of non-standard BACnet Object Type, must use CallbackGetPropertyBitstring");
    return PropertyResult::declined;
  }

  const LogSite site;
  // True means carry on, whether the property was read or passed over. In the second case result
  // keeps the value it was given at its declaration, so those starting values must be the ones
  // that raise no flag.
  const auto read = [&](Consult consult, PropertyId property, const char* name, auto getter, auto& result) {
    if (consult == Consult::never) return true;
    if (consult == Consult::ifPresent && !device.IsPropertyEnabled(object, property)) return true;
    if (getter(callbacks, device, object, property, result)) return true;
    site.Error("Could not get the %s of objectType=[%u], objectInstance[%u]", name, unsigned(type),
               object.GetInstance());
    return false;
  };
  auto eventState = static_cast<uint32_t>(EventState::normal);
  auto reliability = static_cast<uint32_t>(Reliability::noFaultDetected);
  bool outOfService = false;
  const bool hasEventState =
      read(sources->eventState, PropertyId::eventState, "event state", GetPropertyEnum, eventState) ||
      ToleratesUnreadableEventState(type);
  // The first failure stops the remaining reads, and whatever its cause the client gets
  // valueNotInitialized.
  if (!hasEventState ||
      !read(sources->reliability, PropertyId::reliability, "reliability", GetPropertyEnum, reliability) ||
      !read(sources->outOfService, PropertyId::outOfService, "out of service", GetPropertyBool, outOfService)) {
    return Error(error, ErrorClass::property, ErrorCode::valueNotInitialized);
  }

  // Every state other than normal counts, so a fault event state raises the alarm flag even when
  // reliability reports no fault.
  const bool inAlarm = EventState{eventState} != EventState::normal;
  const bool fault = Reliability{reliability} != Reliability::noFaultDetected;
  // The third flag, overridden, is fixed at FALSE. An offnormal object with no fault that is out
  // of service gives TRUE, FALSE, FALSE, TRUE.
  if (value.Emplace<BACnetStatusFlags>(inAlarm, fault, false, outOfService)) return PropertyResult::served;
  Log().Error("Failed to InsertObjectAndTakeOwnership, objectType=[%u], objectInstance[%u]", unsigned(type),
              object.GetInstance());
  return PropertyResult::declined;
}

}  // namespace QVRBACnetStack
