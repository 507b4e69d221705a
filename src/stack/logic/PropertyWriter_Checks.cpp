/*
 * Holds the checks that a property write passes before it reaches an owner of the value, with the
 * predicates they rest on. A check declines to let the write go on, fails it with the error that
 * fits, or answers served when nothing is left to do. PropertyWriter::Run sets the order: shape,
 * write access, datatype, name, identifier, priority, ranges. The datatype check reads the value
 * through GetValue, so it judges a lighting command that was unwrapped just before it.
 * Commandability is shared by the datatype and priority checks and by the noting of host writes.
 */
#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/HostProperties.h"
#include "stack/logic/PropertyWriter.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

bool IsOneOf(PropertyId property, std::initializer_list<PropertyId> properties) {
  return std::ranges::count(properties, property) != 0;
}

// What may be written to simulate the process while the object is decoupled from it.
bool IsWritableWhileOutOfService(ObjectType type, PropertyId property) {
  using enum PropertyId;
  if (IsPrimitiveValueType(type)) return IsOneOf(property, {presentValue, reliability});
  // The answer only adds to the profile, since CheckWritable asks here after the profile has
  // refused. For an analogOutput that adds reliability alone, for an analogInput presentValue too;
  // a type without a case adds nothing.
  switch (type) {
    // clang-format off
    case ObjectType::analogOutput: case ObjectType::binaryOutput: case ObjectType::multiStateOutput:
    case ObjectType::program: case ObjectType::globalGroup: case ObjectType::accessPoint:
    case ObjectType::notificationForwarder: case ObjectType::channel: case ObjectType::lightingOutput:
    case ObjectType::binaryLightingOutput: case ObjectType::networkPort: case ObjectType::staging:
      return property == reliability;
    case ObjectType::analogInput: case ObjectType::analogValue: case ObjectType::binaryInput:
    case ObjectType::binaryValue: case ObjectType::loop: case ObjectType::multiStateInput: case ObjectType::schedule:
    case ObjectType::multiStateValue: case ObjectType::pulseConverter: case ObjectType::timer:
    case ObjectType::credentialDataInput:
      return IsOneOf(property, {presentValue, reliability});
    // clang-format on
    case ObjectType::accumulator:
      return IsOneOf(property, {presentValue, pulseRate, reliability});
    case ObjectType::lifeSafetyPoint:
    case ObjectType::lifeSafetyZone:
      return IsOneOf(property, {trackingValue, reliability});
    case ObjectType::accessDoor:
      return IsOneOf(property, {reliability, doorAlarmState, doorStatus, lockStatus});
    case ObjectType::accessZone:
      return IsOneOf(property, {reliability, occupancyCount});
    case ObjectType::escalator:
      return IsOneOf(property, {energyMeter, escalatorMode, operationDirection, passengerAlarm, powerMode});
    case ObjectType::lift:
      return IsOneOf(
          property, {carAssignedDirection, carDoorCommand, carDoorStatus, carDoorZone, carDriveStatus, carLoad, carMode,
                     carMovingDirection, carPosition, energyMeter, makingCarCall, nextStoppingFloor, passengerAlarm});
    default:
      return false;
  }
}

// C0 and C1 controls and DEL. C1 is C2 80 to C2 9F in UTF-8.
std::optional<size_t> FindControlCharacter(Octets utf8) {
  for (size_t position = 0; position < utf8.size(); ++position) {
    const uint8_t octet = utf8[position];
    // 0 stands for the octet after the last one, so a C2 at the very end is not taken for a C1
    // control.
    const uint8_t next = position + 1 < utf8.size() ? utf8[position + 1] : 0;
    // C2 85 is found at the position of its C2, while C2 A0 passes because A0 lies above 9F. The
    // test for C2 also keeps the second octet of other characters, such as C3 89, from being taken
    // for a control.
    if (octet < 0x20 || octet == 0x7F || (octet == 0xC2 && next >= 0x80 && next <= 0x9F)) return position;
  }
  return std::nullopt;
}

}  // namespace

PropertyResult PropertyWriter::CheckShape() {
  // The test is whether an index is present, not whether it is above 0, so index 0 of a property
  // that is no array is refused too.
  if (write_.arrayIndex && !profile_.IsArray()) {
    return Error(Here(), ErrorClass::property, ErrorCode::propertyIsNotAnArray, "Property is not an array");
  }
  if (BACnetBusinessLogic::RefuseDeviceAddressBindingWrite(GetObjectType(), write_.property, write_.error)) {
    return PropertyResult::failed;
  }
  // An array counts as one value only when an index picks a part of it; a list never does.
  const bool isOneValue = !profile_.IsList() && (!profile_.IsArray() || write_.arrayIndex);
  // These datatypes do not fix how many values belong to one write, so the number is not held
  // against them.
  const bool hasAnyShape = profile_.datatype == Datatype::any || profile_.datatype == Datatype::unknownApdu ||
                           profile_.datatype == Datatype::proprietary;
  // Only a surplus is refused: two values for a single REAL fail here, while an empty value goes
  // on to CheckDatatype.
  if (isOneValue && !hasAnyShape && write_.value.GetSize() > 1) {
    return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType,
                 "The write is one value but the value holds [%u] values", unsigned(write_.value.GetSize()));
  }
  return PropertyResult::declined;
}

PropertyResult PropertyWriter::CheckWritable() {
  // Creation may set what the profile keeps read-only, so initial values skip the question of
  // access altogether.
  if (origin_.creating || profile_.IsWritable()) return PropertyResult::declined;
  // Here the identity of the writer decides, not the out-of-service state, so this must come
  // before the general refusal.
  if (write_.property == PropertyId::valueSource) return WriteValueSource();

  const char* refusal = "Property is not writable";
  if (IsWritableWhileOutOfService(GetObjectType(), write_.property)) {
    bool outOfService = false;
    // A failed read is kept apart from a value of false. Only a successful read of true opens the
    // property; the other two outcomes refuse the write, each with its own text.
    const bool known = BACnetBusinessLogic::GetPropertyBool(context_.callbacks, context_.device, context_.object,
                                                            PropertyId::outOfService, outOfService);
    if (known && outOfService) return PropertyResult::declined;
    refusal = known ? "Object is not out of service, write access denied"
                    : "Could not get out of service property, write access denied";
  }
  return Error(Here(), ErrorClass::property, ErrorCode::writeAccessDenied, "%s", refusal);
}

PropertyResult PropertyWriter::CheckDatatype() {
  const BACnetAbstractSyntaxType& value = GetValue();
  // Only the first datatype is compared with the profile, and the loop then holds the rest to the
  // first. For a list of REAL, the values REAL, REAL, Unsigned fail at index 2, which is reported
  // as element 3.
  const Datatype written = value.GetDatatypeAt(0);
  if (written == profile_.datatype) {
    // A value that did not parse as the datatype was read by its own tags, and may be of it only in part.
    for (size_t index = 1; index < value.GetSize(); ++index) {
      if (value.GetDatatypeAt(index) == written) continue;
      return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType, "Invalid datatype=[%u] of element [%zu]",
                   unsigned(value.GetDatatypeAt(index)), index + 1);
    }
    return PropertyResult::declined;
  }
  // The order matters from here. A NULL for a commandable property must reach the commandable test
  // before the relinquish rule below, or it would be served without releasing its slot.
  if (IsExemptFromDatatypeCheck()) return PropertyResult::declined;
  if (IsCommandable()) {
    if (FitsCommandableProperty(written)) return PropertyResult::declined;
    return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType, "Invalid commandable property datatype=[%u]",
                 unsigned(written));
  }
  // Clause 15.9.2: a relinquish of what is not commandable succeeds, and changes nothing.
  if (written == Datatype::null && !origin_.creating) return PropertyResult::served;
  return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType, "Invalid datatype=[%u]", unsigned(written));
}

bool PropertyWriter::IsExemptFromDatatypeCheck() const {
  const Datatype expected = profile_.datatype;
  if (expected == Datatype::any) return true;
  switch (GetValue().GetDatatypeAt(0)) {
    case Datatype::unsignedInteger:
      // Index 0 carries the size of the array, an Unsigned whatever its elements are. A write
      // without an index does not match, since an empty optional never equals a number.
      return write_.arrayIndex == 0u;
    case Datatype::none:
      // An empty value passes only for the whole property, and only for the lists that
      // ClearsStackHeldList names.
      return !write_.arrayIndex && ClearsStackHeldList();
    case Datatype::null:
      // For a Notification Forwarder's filter NULL is a value: any process.
      if (expected == Datatype::processIdSelection) return context_.device.FindState(context_.object) != nullptr;
      // NULL counts as a value of these datatypes. The general optional ones also ask that the
      // access is to a single value.
      return expected == Datatype::optionalReal ||
             (expected == Datatype::clientCov && GetObjectType() == ObjectType::trendLog) ||
             (IsOptionalDatatype(expected) && IsSingleValueAccess(profile_, write_.arrayIndex));
    case Datatype::enumerated:
      // The relinquish default may arrive as a plain enumerated, as FitsCommandableProperty allows
      // for the commanded value.
      return write_.property == PropertyId::relinquishDefault && expected == Datatype::binaryLightingPV;
    default:
      return false;
  }
}

// No callback can tell the host of an empty list, so only the stack's own lists are written empty.
bool PropertyWriter::ClearsStackHeldList() const {
  using enum PropertyId;
  const PropertyId property = write_.property;
  // For most of the types below a list is the stack's own only while the device holds state for
  // the object. The cases that do not use this flag apply without that condition or with one of
  // their own.
  const bool hasState = context_.device.FindState(context_.object) != nullptr;
  switch (GetObjectType()) {
    case ObjectType::device:
      return context_.GetInstance() == context_.device.GetDeviceInstance() &&
             IsOneOf(property, {timeSynchronizationRecipients, utcTimeSynchronizationRecipients});
    case ObjectType::accessUser:
      return IsOneOf(property, {members, memberOf, credentials});
    case ObjectType::calendar:
      return hasState && property == dateList;
    case ObjectType::channel:
      return hasState && property == listOfObjectPropertyReferences;
    case ObjectType::group:
      return hasState && property == listOfGroupMembers;
    case ObjectType::notificationClass:
      return hasState && property == recipientList;
    case ObjectType::notificationForwarder:
      return hasState && IsOneOf(property, {recipientList, subscribedRecipients});
    case ObjectType::networkPort:
      // The broadcast distribution table needs no state here, while the subordinate bindings need
      // the port's MS/TP state.
      return property == bbmdBroadcastDistributionTable ||
             (property == manualSubordinateAddressBinding &&
              context_.device.FindState<BACnetStackNetworkPortMSTP>(context_.GetInstance()));
    default:
      return false;
  }
}

bool PropertyWriter::FitsCommandableProperty(Datatype written) const {
  // Called once the datatype is known to differ from the profile's, so an exact match is not
  // tested. The comparison with objectIdentifier rests on the order of the Datatype enumerators: a
  // new one placed before it would be accepted for channel values. The last line admits the bare
  // command that UnwrapLightingCommand leaves behind.
  return written == Datatype::null ||
         (profile_.datatype == Datatype::channelValue && written <= Datatype::objectIdentifier) ||
         (profile_.datatype == Datatype::binaryLightingPV && written == Datatype::enumerated) ||
         (written == Datatype::lightingCommand && IsLightingChannel());
}

PropertyResult PropertyWriter::CheckObjectName() {
  if (write_.property != PropertyId::objectName) return PropertyResult::declined;
  const auto* written = GetValue().GetAs<BACnetPrimitiveCharSTRING>();
  if (!written) {
    return Abort(Here(), AbortReason::other, "Attempting to write to objectName but propertyValue does not exist");
  }
  const std::string& name = written->GetValue();
  if (name.empty()) {
    return Error(Here(), ErrorClass::property, ErrorCode::valueOutOfRange,
                 "Error - attempting to write a blank objectName");
  }
  const auto control = FindControlCharacter(AsOctets(name));
  // Only UTF-8 names are held to this, because the same octets can be part of ordinary characters
  // elsewhere: in UCS-2 the letter A is 00 41.
  if (control && written->GetEncoding() == CharacterSet::utf8) {
    return Error(Here(), ErrorClass::property, ErrorCode::valueOutOfRange,
                 "Error - attempting to write an objectName with a control character at octet %u", unsigned(*control));
  }

  BACnetObjectIdentifier bearer;
  // A name that nobody bears goes on to be written. One that this object bears already is served
  // without a write, and one borne by another object is refused as a duplicate.
  if (!BACnetBusinessLogic::GetObjectByName(context_.device, context_.callbacks, name, bearer)) {
    return PropertyResult::declined;
  }
  if (bearer == context_.object) return PropertyResult::served;
  return Error(Here(), ErrorClass::property, ErrorCode::duplicateName, "Object with name=[%s] already exists",
               EscapeForLog(name).c_str());
}

PropertyResult PropertyWriter::CheckObjectIdentifier() {
  if (write_.property != PropertyId::objectIdentifier) return PropertyResult::declined;
  const auto* written = GetValue().GetAs<BACnetPrimitiveObjectIdentifier>();
  if (!written) {
    return Abort(Here(), AbortReason::other,
                 "Attempting to write to objectIdentifier but propertyValue does not exist");
  }
  // Must come before ObjectExists: the object itself exists too, so writing its own identifier
  // back would otherwise be refused as a duplicate.
  if (written->GetValue() == context_.object) return PropertyResult::served;
  if (!context_.device.ObjectExists(written->GetValue())) return PropertyResult::declined;
  return Error(Here(), ErrorClass::property, ErrorCode::duplicateObjectId,
               "Object of type=[%u] and instance=[%u] already exists", unsigned(written->GetObjectType()),
               written->GetInstance());
}

PropertyResult PropertyWriter::CheckPriority() {
  // Priority is ignored for a property that is not commandable. For a commandable one 16 passes
  // and 0 or 17 is refused, so the caller must have filled in a default before.
  if (!IsCommandable() || IsCommandPriority(write_.priority)) return PropertyResult::declined;
  return Error(Here(), ErrorClass::services, ErrorCode::parameterOutOfRange,
               "Invalid priority value[%u] for a commandable property. Must be between 1 and 16 inclusively",
               write_.priority);
}

PropertyResult PropertyWriter::CheckRanges() {
  // ValidateSetValue is given the error container itself, so the failure below is only logged and
  // sets no error class or code of its own.
  if (BACnetBusinessLogic::ValidateSetValue(context_.device, context_.object, write_.property, GetValue(),
                                            context_.callbacks, write_.error)) {
    return PropertyResult::declined;
  }
  return Here().site.Error("Invalid value being set");
}

bool PropertyWriter::IsCommandable() const {
  return BACnetBusinessLogic::IsPropertyCommandable(context_.device, context_.object, write_.property);
}

}  // namespace QVRBACnetStack
