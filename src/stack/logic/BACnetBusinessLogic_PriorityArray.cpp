/*
 * Answers reads of a priority array, either from the copy the stack holds or slot by slot from the
 * host. An object whose state keeps a priority array is served from that state and the host is not
 * asked; otherwise each slot takes a NULL question and, if the answer is no, a typed value read.
 * Both paths append elements to the caller's value in slot order and treat the index alike: 0 asks
 * for the length, no index asks for the whole array, and a higher index than the last slot is
 * refused. A separate test tells which properties can be commanded at all.
 */
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostValueReader.h"
#include "stack/objects/StateRoles.h"
#include "stack/types/control/BACnetPriorityArray.h"

namespace QVRBACnetStack {
namespace {

// Slots are numbered from 1 up to and including this count, and the count itself is the answer to
// a read of index 0.
constexpr uint32_t kSlotCount = BACnetPriorityArray::kSlotCount;

// Whether the host has the callbacks for a slot's value; nothing for a datatype that no slot of the host can hold.
std::optional<bool> HasValueCallbacks(const BACnetStackCallbacks& callbacks, Datatype datatype) {
  switch (datatype) {
    case Datatype::boolean:
      return bool(callbacks.CallbackGetPropertyBool);
    case Datatype::unsignedInteger:
      return bool(callbacks.CallbackGetPropertyUInt);
    case Datatype::signedInteger:
      return bool(callbacks.CallbackGetPropertyInt);
    // A channelValue slot is served by the Real callback alone, just as binaryLightingPV below
    // shares the Enum one.
    case Datatype::real:
    case Datatype::channelValue:
      return bool(callbacks.CallbackGetPropertyReal);
    case Datatype::doubleReal:
      return bool(callbacks.CallbackGetPropertyDouble);
    case Datatype::octetString:
      return bool(callbacks.CallbackGetPropertyOctetString);
    case Datatype::characterString:
      return bool(callbacks.CallbackGetPropertyCharString);
    case Datatype::bitString:
      return bool(callbacks.CallbackGetPropertyBitString);
    case Datatype::enumerated:
    case Datatype::binaryLightingPV:
      return bool(callbacks.CallbackGetPropertyEnum);
    case Datatype::date:
      return bool(callbacks.CallbackGetPropertyDate);
    case Datatype::time:
      return bool(callbacks.CallbackGetPropertyTime);
    // No single callback delivers a date with its time, so both have to be present.
    case Datatype::dateTime:
      return callbacks.CallbackGetPropertyDate && callbacks.CallbackGetPropertyTime;
    default:
      return std::nullopt;
  }
}

}  // namespace

// The BOOLEAN callback says whether the slot is NULL; only then is the datatype's own asked for the value.
static bool ReadHostSlot(const BACnetStackCallbacks& callbacks, const PropertyAddress& slot, Datatype datatype,
                         BACnetAbstractSyntaxType& value, bool& outOfRange) {
  // The error code the host gives for this question is dropped; a false return alone decides that
  // the slot cannot be read.
  bool isNull = false;
  ErrorCode ignored = ErrorCode::success;
  if (!callbacks.CallbackGetPropertyBool(slot, isNull, ignored)) {
    return Log().Named(GetHostReaderName(datatype, true)).Error("Failed to get the isNull array for the priorityArray");
  }
  if (isNull) {
    if (value.Emplace<BACnetPrimitiveNULL>()) return true;
    return Log().Named(GetHostReaderName(datatype, true)).Error("Failed to InsertObjectAndTakeOwnership");
  }

  HostRefusal refusal;
  HostValueReader reader(callbacks, slot, value, refusal);
  // Read can also return nothing, which counts as a failure here.
  if (reader.Read(datatype).value_or(false)) return true;
  // An out-of-range field is passed up through outOfRange instead of being logged. The flag is set
  // here but not cleared, so the caller has to start it as false.
  if (reader.IsFieldOutOfRange()) {
    outOfRange = true;
  } else if (refusal.refused && datatype != Datatype::dateTime) {
    Log().Named(GetHostReaderName(datatype, true)).Error("Failed to get the value array for the priorityArray");
  }
  return false;
}

// Value objects are commandable if both priorityArray and relinquishDefault are enabled on them,
// since commanding is optional there. For the output-like types the type alone is enough. Any
// property other than presentValue is refused first.
bool BACnetBusinessLogic::IsPropertyCommandable(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                                                PropertyId property) {
  if (property != PropertyId::presentValue) return false;
  const ObjectType type = object.GetObjectType();
  if (type == ObjectType::analogValue || type == ObjectType::binaryValue || type == ObjectType::multiStateValue ||
      IsPrimitiveValueType(type)) {
    return device.IsPropertyEnabled(object, PropertyId::priorityArray) &&
           device.IsPropertyEnabled(object, PropertyId::relinquishDefault);
  }
  return type == ObjectType::analogOutput || type == ObjectType::binaryOutput || type == ObjectType::multiStateOutput ||
         type == ObjectType::accessDoor || type == ObjectType::channel || type == ObjectType::lightingOutput ||
         type == ObjectType::binaryLightingOutput;
}

// The slots have no datatype of their own, so it is derived from the descriptor of presentValue.
// That lookup comes before the index is examined, so even a length read fails when the descriptor
// is missing.
bool BACnetBusinessLogic::GetPriorityArray(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                                           std::optional<uint32_t> arrayIndex, const BACnetStackCallbacks& callbacks,
                                           BACnetAbstractSyntaxType& value, bool& outOfRange) {
  if (const auto* keeper = FindRole<PriorityArrayKeeper>(device.FindState(object))) {
    return InsertStackHeldPriorityArray(keeper->GetPriorityArray(), arrayIndex, value);
  }

  BACnetPropertyProfile profile;
  if (!device.GetPropertyDescriptor(object, PropertyId::presentValue, profile)) {
    return Log().Error("Unable to get the property profile for priority array");
  }
  // An absent index compares unequal to 0 and not greater than the count, so a whole-array read
  // passes both of these tests.
  if (arrayIndex == 0u) return value.Emplace<BACnetPrimitiveUINT>(kSlotCount);
  if (arrayIndex > kSlotCount) return Log().Error("Invalid priority array index=[%u]", *arrayIndex);

  const Datatype datatype = GetHostDatatype(device, object, profile);
  const std::optional<bool> hasValueCallbacks = HasValueCallbacks(callbacks, datatype);
  if (!hasValueCallbacks) return Log().Error("Unsupported datatype");
  // The Bool callback is needed whatever the datatype, because ReadHostSlot uses it to ask whether
  // a slot is NULL.
  if (!*hasValueCallbacks || !callbacks.CallbackGetPropertyBool) {
    return Log()
        .Named(GetHostReaderName(datatype, true))
        .Error("Missing necessary callbacks to get the priority array");
  }
  // Index 3 gives a single pass with slot 3; no index runs from 1 to kSlotCount. A failing slot
  // ends the read with the earlier slots already in value, so value is not to be used after false.
  for (uint32_t slot = arrayIndex.value_or(1); slot <= arrayIndex.value_or(kSlotCount); ++slot) {
    const PropertyAddress address{device.GetDeviceInstance(), object, PropertyId::priorityArray, slot};
    if (!ReadHostSlot(callbacks, address, datatype, value, outOfRange)) return false;
  }
  return true;
}

bool BACnetBusinessLogic::InsertStackHeldPriorityArray(const BACnetPriorityArray& priorityArray,
                                                       std::optional<uint32_t> arrayIndex,
                                                       BACnetAbstractSyntaxType& value) {
  if (arrayIndex == 0u) {
    if (value.Emplace<BACnetPrimitiveUINT>(kSlotCount)) return true;
    return Log().Error("failed to insert the priority array length");
  }
  if (arrayIndex > kSlotCount) return Log().Error("priority array index=[%u] out of range", *arrayIndex);

  for (uint32_t slot = arrayIndex.value_or(1); slot <= arrayIndex.value_or(kSlotCount); ++slot) {
    // Slots count from 1 for the reader but from 0 in the held array, so slot 1 is read as entry
    // 0.
    const BACnetObjectBase* held = priorityArray.GetPriorityValue(slot - 1);
    // The value takes control of what it is given, so it gets a clone and the held array keeps its
    // own object. An empty slot is reported as NULL, which keeps each element at its slot's
    // position.
    const bool inserted = held ? value.InsertObjectAndTakeControl(held->Clone()) : value.Emplace<BACnetPrimitiveNULL>();
    if (!inserted) return Log().Error("failed to insert priority array slot=[%u]", slot);
  }
  return true;
}

}  // namespace QVRBACnetStack
