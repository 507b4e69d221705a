/*
 * Reads properties of the device's own objects for the stack's internal use and hands them back as
 * plain C++ values. Most readers go through the same property read that fills a
 * BACnetAbstractSyntaxType, then check that it holds the expected primitive before copying the
 * result out. Outputs are written after the checks succeed, so a caller's variable keeps its
 * former content when a reader returns false. The remaining functions decide whether a reference
 * points at this device and whether the stack or the host holds a property.
 */
#include <algorithm>
#include <limits>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/types/addressing/BACnetHostAddress.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {
namespace {

// Reads without an array index, so an array property comes back whole. Success takes three things:
// the call returns true, no error was recorded in the container, and the value is valid. A true
// return by itself is not enough, which is why the container is looked at as well.
bool ReadWhole(const ObjectContext& context, PropertyId property, BACnetAbstractSyntaxType& value,
               const LogSite& site = {}) {
  BACnetStackErrorContainer error;
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.object,
                                        {property, std::nullopt, value, error})) {
    return site.Error("Unable to get the property");
  }
  if (error.IsSet()) return site.Error("Error occurred during GetProperty call");
  if (!value.IsValid()) return site.Error("Property value does not exist");
  return true;
}

// Requires the element to be exactly the given Primitive; nothing is converted or decoded, unlike
// in GetPropertyBitstring and GetPropertyEnum. The site is passed on to ReadWhole so that a
// failure at either stage is logged through the same one.
template <class Primitive, class Value>
bool ReadAs(const ObjectContext& context, PropertyId property, Value& result, const LogSite& site = {}) {
  BACnetAbstractSyntaxType value;
  if (!ReadWhole(context, property, value, site)) return false;
  const auto* primitive = value.GetAs<Primitive>();
  if (!primitive) return site.Error("Property value does not exist");
  result = primitive->GetValue();
  return true;
}

// The states of these types keep only lists, and leave every other property to the host.
bool KeepsOnlyLists(ObjectType type) {
  return type == ObjectType::calendar || type == ObjectType::group || type == ObjectType::accessRights ||
         type == ObjectType::accessUser || type == ObjectType::notificationForwarder;
}

}  // namespace

bool BACnetBusinessLogic::GetPropertyBitstring(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                               BACnetObjectIdentifier object, PropertyId property,
                                               std::vector<bool>& value) {
  BACnetAbstractSyntaxType answer;
  if (!ReadWhole({device, callbacks, object}, property, answer)) return false;
  // Receives the result if the answer has to be decoded first. It lives in this scope because bits
  // may point into it until the copy below is done.
  BACnetAbstractSyntaxType decoded;
  const auto* bits = dynamic_cast<const BACnetPrimitiveBitSTRING*>(
      answer.GetObjectByDatatypeOrDecodeEncoded(Datatype::bitString, &decoded));
  // The copy allocates, so it runs inside TryAllocate and a failed allocation becomes an ordinary
  // false return. The null test must come first, as the lambda dereferences bits.
  if (!bits || !TryAllocate([&] { value = bits->GetValue(); })) return Log().Error("Failed to extract the bit string");
  return true;
}

bool BACnetBusinessLogic::GetPropertyBool(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                          BACnetObjectIdentifier object, PropertyId property, bool& value) {
  return ReadAs<BACnetPrimitiveBOOL>({device, callbacks, object}, property, value);
}

bool BACnetBusinessLogic::GetPropertyInt(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                         BACnetObjectIdentifier object, PropertyId property, int32_t& value) {
  return ReadAs<BACnetPrimitiveINT>({device, callbacks, object}, property, value);
}

bool BACnetBusinessLogic::GetPropertyUInt(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                          BACnetObjectIdentifier object, PropertyId property, uint32_t& value) {
  return ReadAs<BACnetPrimitiveUINT>({device, callbacks, object}, property, value);
}

bool BACnetBusinessLogic::GetPropertyEnum(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                          BACnetObjectIdentifier object, PropertyId property, uint32_t& value) {
  BACnetAbstractSyntaxType answer;
  if (!ReadWhole({device, callbacks, object}, property, answer)) return false;
  BACnetAbstractSyntaxType decoded;
  // The direct cast serves an answer that is already an enumerated primitive; the decoding lookup
  // is tried if that finds nothing.
  const auto* enumerated = answer.GetAs<BACnetPrimitiveENUM>();
  if (!enumerated) {
    enumerated = dynamic_cast<const BACnetPrimitiveENUM*>(
        answer.GetObjectByDatatypeOrDecodeEncoded(Datatype::enumerated, &decoded));
  }
  if (!enumerated) return Log().Error("Failed to extract enum value");
  value = enumerated->GetValue();
  return true;
}

// Walks the device's objects in order and stops at the first exact name match, so the cost is one
// property read per object passed. An object whose name cannot be read is logged and skipped, so
// that it does not hide a match further on. Without a match, object is left as it was.
bool BACnetBusinessLogic::GetObjectByName(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                          std::string_view name, BACnetObjectIdentifier& object) {
  if (name.empty()) return Log().Error("No name provided for search");
  for (const BACnetObjectIdentifier candidate : device.GetObjects()) {
    const BACnetAbstractSyntaxType value = ReadOwnProperty({device, callbacks, candidate}, PropertyId::objectName);
    const auto* candidateName = value.GetAs<BACnetPrimitiveCharSTRING>();
    if (!candidateName) {
      Log().Error("%s", value.IsValid() ? "ObjectName does not exist" : "Unable to get the objectName");
    } else if (candidateName->GetValue() == name) {
      object = candidate;
      return true;
    }
  }
  Log().Notice("No object found with name=[%s]", EscapeForLog(name).c_str());
  return false;
}

// Uses just the object and property of the reference and reads them from the given device, so it
// suits references for which IsLocalDeviceReference holds. An unreadable property returns false
// without a message from here, while a value of another datatype is logged with the enrollment's
// instance.
bool BACnetBusinessLogic::ReadModePropertyReference(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                                    const BACnetDeviceObjectPropertyReference& reference,
                                                    uint32_t enrollmentInstance, uint32_t& mode) {
  const BACnetAbstractSyntaxType value =
      ReadOwnProperty({device, callbacks, reference.GetObjectIdentifier()}, reference.GetPropertyIdentifier());
  if (!value.IsValid()) return false;
  const auto* enumerated = value.GetAs<BACnetPrimitiveENUM>();
  if (!enumerated) {
    return Log().Error(
        "EventEnrollment objectInstance=[%u]: the mode-property-reference does not name an Enumerated value, so pMode "
        "is not fed",
        enrollmentInstance);
  }
  mode = enumerated->GetValue();
  return true;
}

// Asks the host first and falls back to the value stored in the database when there is no Real
// callback or it declines. A property that is not enabled is refused before either source is
// tried.
bool BACnetBusinessLogic::ReadRealProperty(const BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                           BACnetObjectIdentifier object, PropertyId property, float& value) {
  if (!device.IsPropertyEnabled(object, property)) return false;
  // The callback writes to a local, so whatever it leaves behind when it fails does not reach the
  // caller's value.
  float answer = 0;
  ErrorCode ignored = ErrorCode::success;
  if (callbacks.CallbackGetPropertyReal &&
      callbacks.CallbackGetPropertyReal({device.GetDeviceInstance(), object, property}, answer, ignored)) {
    value = answer;
    return true;
  }
  const BACnetAbstractSyntaxType* stored = device.GetStoredDBValue(object, property);
  // A property with no stored value, or with one that is not a REAL, ends in false.
  const auto* real = stored ? stored->GetAs<BACnetPrimitiveREAL>() : nullptr;
  if (real) value = real->GetValue();
  return real != nullptr;
}

// Builds the six-octet form of an IPv4 endpoint: the host octets, then the UDP port with its high
// octet first. Both properties are read and checked before the first octet is written, so address
// is never left half filled.
bool BACnetBusinessLogic::ReadNetworkPortIpAddressAndPort(BACnetDBDevice& device, uint32_t networkPortInstance,
                                                          const BACnetStackCallbacks& callbacks,
                                                          std::array<uint8_t, 6>& address) {
  const ObjectContext port{device, callbacks, {ObjectType::networkPort, networkPortInstance}};
  const BACnetAbstractSyntaxType hostValue = ReadOwnProperty(port, PropertyId::ipAddress);
  const auto* host = hostValue.GetAs<BACnetPrimitiveOctSTRING>();
  if (!host || host->GetLength() != BACnetHostAddress::kIpv4Length) return false;

  const BACnetAbstractSyntaxType udpPortValue = ReadOwnProperty(port, PropertyId::bacnetIpUdpPort);
  const auto* udpPort = udpPortValue.GetAs<BACnetPrimitiveUINT>();
  // Port 0 is no usable endpoint, and a number above 65535 would not fit into the two octets left
  // for it.
  if (!udpPort || udpPort->GetValue() == 0 || udpPort->GetValue() > std::numeric_limits<uint16_t>::max()) return false;

  std::ranges::copy(host->GetValue(), address.begin());
  // Port 47808 is 0xBAC0, so the last two octets become BA and C0.
  WriteBigEndian(MutableOctets(address).subspan(BACnetHostAddress::kIpv4Length), udpPort->GetValue());
  return true;
}

// A reference without a device identifier means the device that holds it, so it counts as local.
// When one is present, its instance number is compared; an invalid reference is never local.
bool BACnetBusinessLogic::IsLocalDeviceReference(const BACnetDeviceObjectPropertyReference& reference,
                                                 const BACnetDBDevice& device) {
  return reference.IsValid() && (!reference.HasDeviceIdentifier() ||
                                 reference.GetDeviceIdentifier().GetInstance() == device.GetDeviceInstance());
}

// The Device object and the intrinsic reporting properties count as held by the stack whether or
// not the object has a state. For others a state is required, and it must be of a type that keeps
// more than lists: a calendar has a state, yet its presentValue gives false here.
bool BACnetBusinessLogic::IsStackHeldProperty(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                                              PropertyId property) {
  if (object == device.GetDeviceIdentifier() || device.IsIntrinsicReportingProperty(object, property)) return true;
  return device.FindState(object) && !KeepsOnlyLists(object.GetObjectType());
}

}  // namespace QVRBACnetStack
