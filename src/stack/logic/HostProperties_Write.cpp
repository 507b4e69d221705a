#include <cmath>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/HostValueReader.h"
#include "stack/profile/BACnetPropertyProfile.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"

namespace QVRBACnetStack {
namespace {

template <class Value>
using SetCallback = BACnetStackCallbacks::SetProperty<Value>;

bool Refuse(ErrorCode& code, ErrorCode reason) {
  code = reason;
  return false;
}

}  // namespace

// The set function that the log names for a value of a datatype.
static const char* GetHostWriterName(Datatype datatype) {
  switch (datatype) {
    case Datatype::null:
      return "QVRBACnetStack::UseCallbackSetPropertyNull";
    case Datatype::boolean:
      return "QVRBACnetStack::UseCallbackSetPropertyBool";
    case Datatype::unsignedInteger:
      return "QVRBACnetStack::UseCallbackSetPropertyUInt";
    case Datatype::signedInteger:
      return "QVRBACnetStack::UseCallbackSetPropertyInt";
    case Datatype::real:
    case Datatype::optionalReal:
      return "QVRBACnetStack::UseCallbackSetPropertyReal";
    case Datatype::doubleReal:
      return "QVRBACnetStack::UseCallbackSetPropertyDouble";
    case Datatype::octetString:
      return "QVRBACnetStack::UseCallbackSetPropertyOctetString";
    case Datatype::characterString:
      return "QVRBACnetStack::UseCallbackSetPropertyCharString";
    case Datatype::bitString:
      return "QVRBACnetStack::UseCallbackSetPropertyBitString";
    case Datatype::date:
      return "QVRBACnetStack::UseCallbackSetPropertyDate";
    case Datatype::time:
      return "QVRBACnetStack::UseCallbackSetPropertyTime";
    case Datatype::dateTime:
      return "QVRBACnetStack::UseCallbackSetPropertyDateTime";
    case Datatype::lightingCommand:
      return "QVRBACnetStack::UseCallbackSetPropertyLightingCommand";
    default:
      return "QVRBACnetStack::UseCallbackSetPropertyEnum";
  }
}

// The value as a valid T; else null, with a log line under the set function of `datatype`.
template <class T>
static const T* Expect(const BACnetObjectBase* value, Datatype datatype) {
  const auto* typed = dynamic_cast<const T*>(value);
  if (typed && typed->IsValid()) return typed;
  return LogSite::As(GetHostWriterName(datatype)).Error("Value is not valid");
}

template <class Value>
static bool Tell(const HostWrite& write, const SetCallback<Value>& callback, std::type_identity_t<Value> value,
                 ErrorCode& code) {
  return callback && callback(write.address, value, write.priority, code);
}

template <class Primitive, class Value>
static bool WritePlain(const HostWrite& write, Datatype datatype, const SetCallback<Value>& callback,
                       const BACnetObjectBase* value, ErrorCode& code) {
  const auto* primitive = Expect<Primitive>(value, datatype);
  return primitive && Tell(write, callback, primitive->GetValue(), code);
}

static bool Relinquish(const HostWrite& write, ErrorCode& code) {
  const auto& callback = write.callbacks.CallbackSetPropertyNull;
  return callback && callback(write.address, write.priority, code);
}

static bool IsLoopLimit(const PropertyAddress& address) {
  return address.object.GetObjectType() == ObjectType::loop &&
         (address.property == PropertyId::errorLimit || address.property == PropertyId::lowDiffLimit);
}

static bool WriteReal(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::UseCallbackSetPropertyReal">;
  const auto* real = Expect<BACnetPrimitiveREAL>(value, Datatype::real);
  if (!real) return false;
  if (std::isnan(real->GetValue()) && IsLoopLimit(write.address)) {
    Here().Error("a NaN Loop Error_Limit / Low_Diff_Limit is refused before the host callback");
    return Refuse(code, ErrorCode::valueOutOfRange);
  }
  return Tell(write, write.callbacks.CallbackSetPropertyReal, real->GetValue(), code);
}

static bool WriteOptionalReal(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  const auto* optional = dynamic_cast<const BACnetOptionalReal*>(value);
  if (optional ? optional->IsNull() : value && value->GetDatatype() == Datatype::null) return Relinquish(write, code);
  return WriteReal(write, optional ? &optional->GetValue() : value, code);
}

static bool WriteCharacterString(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  const auto* text = Expect<BACnetPrimitiveCharSTRING>(value, Datatype::characterString);
  return text && Tell(write, write.callbacks.CallbackSetPropertyCharString,
                      {text->GetValue(), static_cast<uint8_t>(text->GetEncoding())}, code);
}

static bool WriteBitString(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::UseCallbackSetPropertyBitString">;
  const auto* bits = Expect<BACnetPrimitiveBitSTRING>(value, Datatype::bitString);
  const auto& callback = write.callbacks.CallbackSetPropertyBitString;
  if (!bits || !callback) return false;
  std::array<uint8_t, kLentBufferLength> room{};
  if (bits->GetBitCount() > room.size() || !bits->GetBits(room)) {
    return Here().Error("Passed in bitstring to set size=[%u] is greater than the stack's max bitstring size=[%u]",
                        unsigned(bits->GetBitCount()), kLentBufferLength);
  }
  return Tell(write, callback, Octets(room).first(bits->GetBitCount()), code);
}

static bool WriteDate(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  const auto* date = Expect<BACnetPrimitiveDATE>(value, Datatype::date);
  return date && Tell(write, write.callbacks.CallbackSetPropertyDate,
                      {date->GetYear(), date->GetMonth(), date->GetDay(), date->GetWeekday()}, code);
}

static bool WriteTime(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  const auto* time = Expect<BACnetPrimitiveTIME>(value, Datatype::time);
  return time && Tell(write, write.callbacks.CallbackSetPropertyTime,
                      {time->GetHour(), time->GetMinute(), time->GetSecond(), time->GetHundredths()}, code);
}

static bool WriteDateTime(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::UseCallbackSetPropertyDateTime">;
  const auto* dateTime = Expect<BACnetDateTime>(value, Datatype::dateTime);
  if (!dateTime) return false;
  if (!write.callbacks.CallbackSetPropertyTime) {
    return Here().Error(
        "UseCallbackSetPropertyDateTime - CallbackSetPropertyTime does not exist, refusing to write only the Date "
        "half");
  }
  return WriteDate(write, &dateTime->GetDate(), code) && WriteTime(write, &dateTime->GetTime(), code);
}

static bool WriteLightingCommand(const HostWrite& write, const BACnetObjectBase* value, ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::UseCallbackSetPropertyLightingCommand">;
  const auto* command = Expect<BACnetLightingCommand>(value, Datatype::lightingCommand);
  const auto& callback = write.callbacks.CallbackSetPropertyLightingCommand;
  if (!command || !callback) return false;
  if (!command->AreFieldsInRange()) {
    Here().Error("Lighting_Command field used by operation=[%u] is out of range", unsigned(command->GetOperation()));
    return Refuse(code, ErrorCode::valueOutOfRange);
  }
  return Tell(write, callback, ToHostLightingCommand(*command), code);
}

// Landing_Call_Control of an Elevator Group, the one property with a set callback of its own.
static bool UseCallbackSetSpecificProperty(const HostWrite& write, const BACnetAbstractSyntaxType& value,
                                           ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::UseCallbackSetSpecificProperty">;
  const PropertyAddress& address = write.address;
  const auto& callback = write.callbacks.CallbackSetElevatorGroupLandingCallControl;
  if (address.object.GetObjectType() != ObjectType::elevatorGroup ||
      address.property != PropertyId::landingCallControl || !callback) {
    return false;
  }
  const auto* status = value.GetAs<BACnetLandingCallStatus>();
  if (!status || !status->IsValid()) {
    Here().Error("%s", status ? "Could not get the landing call status" : "Invalid datatype");
    return Refuse(code, ErrorCode::invalidDataType);
  }

  HostLandingCall call{.floorNumber = status->GetFloorNumber()};
  if (status->HasDirection()) {
    call.command = HostLandingCall::Command::direction;
    call.direction = static_cast<uint32_t>(status->GetDirection());
  } else if (status->HasDestination()) {
    call.command = HostLandingCall::Command::destination;
    call.destination = status->GetDestination();
  } else {
    Here().Error("Invalid command choices");
    return Refuse(code, ErrorCode::valueOutOfRange);
  }
  std::optional<std::string_view> floorText;
  if (status->HasFloorText()) floorText = status->GetFloorText();
  return callback(address.deviceInstance, address.object.GetInstance(), call, floorText);
}

static HostWrite AtIndex(HostWrite write, uint32_t arrayIndex) {
  write.address.arrayIndex = arrayIndex;
  return write;
}

static bool WriteArraySize(const HostWrite& write, uint32_t size, ErrorCode& code) {
  return Tell(AtIndex(write, 0), write.callbacks.CallbackSetPropertyUInt, size, code);
}

static bool ReadArraySize(const HostWrite& write, uint32_t& size, ErrorCode& code) {
  const auto& callback = write.callbacks.CallbackGetPropertyUInt;
  ErrorCode reason = ErrorCode::success;
  if (callback && callback(AtIndex(write, 0).address, size, reason)) return true;
  return Refuse(code, reason == ErrorCode::success ? ErrorCode::writeAccessDenied : reason);
}

// NULL to Time: what the host takes as elements of an array.
static bool IsElementDatatype(Datatype datatype) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetPrimitiveArrayUsingCallbacks">;
  if (datatype <= Datatype::time) return true;
  return Here().Error("Unsupported datatype in array for callbacks");
}

static bool HasElementCallback(const BACnetStackCallbacks& callbacks, Datatype datatype) {
  // In the order of the application tags.
  const bool registered[] = {
      bool(callbacks.CallbackSetPropertyNull),        bool(callbacks.CallbackSetPropertyBool),
      bool(callbacks.CallbackSetPropertyUInt),        bool(callbacks.CallbackSetPropertyInt),
      bool(callbacks.CallbackSetPropertyReal),        bool(callbacks.CallbackSetPropertyDouble),
      bool(callbacks.CallbackSetPropertyOctetString), bool(callbacks.CallbackSetPropertyCharString),
      bool(callbacks.CallbackSetPropertyBitString),   bool(callbacks.CallbackSetPropertyEnum),
      bool(callbacks.CallbackSetPropertyDate),        bool(callbacks.CallbackSetPropertyTime),
  };
  return registered[static_cast<size_t>(datatype)];
}

// The size is not touched unless the elements have a way to follow.
static bool ResizeArray(const HostWrite& write, Datatype elementDatatype, uint32_t size, ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetPrimitiveArrayUsingCallbacks">;
  if (!IsResizableArrayProperty(write.address.object, write.address.property)) {
    return Refuse(code, ErrorCode::invalidArraySize);
  }
  if (!IsElementDatatype(elementDatatype)) return Refuse(code, ErrorCode::invalidDataType);
  if (!HasElementCallback(write.callbacks, elementDatatype)) {
    Here().Error("No per-element Set callback registered for this array's datatype - refusing to resize");
    return Refuse(code, ErrorCode::writeAccessDenied);
  }
  return WriteArraySize(write, size, code);
}

static bool WriteElements(const HostWrite& write, Datatype datatype, const BACnetAbstractSyntaxType& value,
                          ErrorCode& code) {
  if (value.GetSize() != 0 && !IsElementDatatype(datatype)) return false;
  for (uint32_t position = 0; position < value.GetSize(); ++position) {
    const auto* element = value.GetAs<BACnetObjectBase>(position);
    // A NULL element relinquishes, whatever the elements' datatype.
    const Datatype own = element && element->GetDatatype() == Datatype::null ? Datatype::null : datatype;
    if (!UseCallbackSetProperty(AtIndex(write, position + 1), own, element, code)) return false;
  }
  return true;
}

static void UndoResize(const HostWrite& write, uint32_t oldSize, uint32_t newSize) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SetPrimitiveArrayUsingCallbacks">;
  ErrorCode ignored = ErrorCode::success;  // the element's code is the answer
  if (newSize > oldSize && !WriteArraySize(write, oldSize, ignored)) {
    Here().Error("Failed to restore array length after a failed whole-array write - host array left grown");
  }
  if (newSize < oldSize) {
    Here().Error(
        "Whole-array write failed after the array was shortened - the truncated elements are gone and the length is "
        "left as the host set it");
  }
}

HostLightingCommand ToHostLightingCommand(const BACnetLightingCommand& command) {
  HostLightingCommand fields;
  fields.operation = static_cast<uint32_t>(command.GetOperation());
  if (command.HasTargetLevel()) fields.targetLevel = command.GetTargetLevel();
  if (command.HasRampRate()) fields.rampRate = command.GetRampRate();
  if (command.HasStepIncrement()) fields.stepIncrement = command.GetStepIncrement();
  if (command.HasFadeTime()) fields.fadeTime = command.GetFadeTime();
  if (command.HasPriority()) fields.priority = command.GetPriority();
  return fields;
}

bool UseCallbackSetProperty(const HostWrite& write, Datatype datatype, const BACnetObjectBase* value, ErrorCode& code) {
  const BACnetStackCallbacks& callbacks = write.callbacks;
  switch (datatype) {
    case Datatype::null:
      return Expect<BACnetPrimitiveNULL>(value, Datatype::null) && Relinquish(write, code);
    case Datatype::boolean:
      return WritePlain<BACnetPrimitiveBOOL>(write, datatype, callbacks.CallbackSetPropertyBool, value, code);
    case Datatype::unsignedInteger:
      return WritePlain<BACnetPrimitiveUINT>(write, datatype, callbacks.CallbackSetPropertyUInt, value, code);
    case Datatype::signedInteger:
      return WritePlain<BACnetPrimitiveINT>(write, datatype, callbacks.CallbackSetPropertyInt, value, code);
    case Datatype::real:
      return WriteReal(write, value, code);
    case Datatype::doubleReal:
      return WritePlain<BACnetPrimitiveDOUBLE>(write, datatype, callbacks.CallbackSetPropertyDouble, value, code);
    case Datatype::octetString:
      return WritePlain<BACnetPrimitiveOctSTRING>(write, datatype, callbacks.CallbackSetPropertyOctetString, value,
                                                  code);
    case Datatype::characterString:
      return WriteCharacterString(write, value, code);
    case Datatype::bitString:
      return WriteBitString(write, value, code);
    case Datatype::enumerated:
    case Datatype::binaryLightingPV:
      return WritePlain<BACnetPrimitiveENUM>(write, datatype, callbacks.CallbackSetPropertyEnum, value, code);
    case Datatype::date:
      return WriteDate(write, value, code);
    case Datatype::time:
      return WriteTime(write, value, code);
    case Datatype::dateTime:
      return WriteDateTime(write, value, code);
    case Datatype::lightingCommand:
      return WriteLightingCommand(write, value, code);
    case Datatype::optionalReal:
      return WriteOptionalReal(write, value, code);
    default:  // only SetValueUsingCallbacks hands on a datatype that no set function takes
      return LogSite::As("QVRBACnetStack::BACnetBusinessLogic::SetValueUsingCallbacks")
          .Error("Unsupported datatype for callbacks");
  }
}

bool SetValueUsingCallbacks(const HostWrite& write, const BACnetPropertyProfile& profile,
                            const BACnetAbstractSyntaxType& value, ErrorCode& code) {
  const PropertyAddress& address = write.address;
  if (UseCallbackSetSpecificProperty(write, value, code)) return true;
  if (code != ErrorCode::success) return false;

  const Datatype written = value.GetDatatypeAt(0);
  const bool takesNull = address.property == PropertyId::presentValue ||
                         (IsOptionalDatatype(profile.datatype) && IsSingleValueAccess(profile, address.arrayIndex));
  const bool asWritten = profile.datatype == Datatype::channelValue || (written == Datatype::null && takesNull);
  const Datatype datatype = asWritten ? written : profile.datatype;

  if (profile.IsArray() && !address.arrayIndex) return SetPrimitiveArrayUsingCallbacks(write, datatype, value, code);
  const auto* size = profile.IsArray() && address.arrayIndex == 0u ? value.GetAs<BACnetPrimitiveUINT>() : nullptr;
  if (size && write.callbacks.CallbackSetPropertyUInt && IsResizableArrayProperty(address.object, address.property)) {
    return WriteArraySize(write, size->GetValue(), code);
  }
  return UseCallbackSetProperty(write, datatype, value.GetAs<BACnetObjectBase>(), code);
}

bool SetPrimitiveArrayUsingCallbacks(const HostWrite& write, Datatype elementDatatype,
                                     const BACnetAbstractSyntaxType& value, ErrorCode& code) {
  if (write.address.property == PropertyId::priorityArray) return Refuse(code, ErrorCode::writeAccessDenied);
  uint32_t oldSize = 0;
  if (!ReadArraySize(write, oldSize, code)) return false;
  const auto newSize = static_cast<uint32_t>(value.GetSize());
  if (newSize != oldSize && !ResizeArray(write, elementDatatype, newSize, code)) return false;
  if (WriteElements(write, elementDatatype, value, code)) return true;
  UndoResize(write, oldSize, newSize);
  return false;
}

}  // namespace QVRBACnetStack
