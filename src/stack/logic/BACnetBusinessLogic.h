#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetDataLink;
class BACnetDataLinkLayer;
class BACnetDBDevice;
class BACnetDeviceObjectPropertyReference;
class BACnetNetworkParameters;
class BACnetPacket;
class BACnetPDU;
class BACnetPriorityArray;
struct BACnetStackCallbacks;
struct ObjectContext;
enum class ConfirmedService : uint8_t;
enum class DataLinkType : uint8_t;

// BitString Value to Time Value: the twelve types that hold one primitive value each.
constexpr bool IsPrimitiveValueType(ObjectType type) {
  return type >= ObjectType::bitstringValue && type <= ObjectType::timeValue;
}

// Where a write comes from, as far as that changes what it may do.
struct WriteOrigin {
  BACnetDataLink* receivingLink = nullptr;
  bool creating = false;  // an initial value of CreateObject, which need not be writable
};

// The one way by which the properties of local objects are read and written. It keeps nothing: all state belongs to
// the device that is passed in. Each group of operations names the file that defines it; HostProperties.h is the
// bridge to the host's callbacks.
class BACnetBusinessLogic {
 public:
  // Received messages (application/BACnetBusinessLogic_Dispatch.cpp)

  // Hands an APDU for the device to its processor, and sends what answers it through `outgoing`.
  static void ProcessMessage(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device, BACnetPacket& incoming,
                             BACnetDataLink& link, BACnetNetworkParameters& parameters, BACnetPacket& outgoing);
  static bool IsPacketBroadcasted(const BACnetPacket& packet, const BACnetNetworkParameters& parameters);
  // The Error, Reject or Abort that the record stands for. Null when it holds nothing, or memory runs out.
  static std::unique_ptr<BACnetPDU> CreateErrorPDU(const BACnetStackErrorContainer& error, ConfirmedService service,
                                                   uint8_t invokeId);

  // Reading (_Read.cpp)

  // Asks the stack's own values, the host, the stored values and the defaults, in that order:
  //   GetProperty(device, callbacks, object, {property, arrayIndex, value, error})
  // False without a recorded error when no source has a value.
  static bool GetProperty(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, BACnetObjectIdentifier object,
                          const PropertyRead& read, BACnetDataLink* receivingLink = nullptr);

  // Queries built on it (_Queries.cpp)

  static bool GetPropertyBitstring(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                   BACnetObjectIdentifier object, PropertyId property, std::vector<bool>& value);
  static bool GetPropertyBool(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                              BACnetObjectIdentifier object, PropertyId property, bool& value);
  static bool GetPropertyEnum(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                              BACnetObjectIdentifier object, PropertyId property, uint32_t& value);
  static bool GetPropertyInt(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                             BACnetObjectIdentifier object, PropertyId property, int32_t& value);
  static bool GetPropertyUInt(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                              BACnetObjectIdentifier object, PropertyId property, uint32_t& value);

  // The name must match octet for octet.
  static bool GetObjectByName(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, std::string_view name,
                              BACnetObjectIdentifier& object);
  // The enumerated value that an Event Enrollment's mode reference names on this device.
  static bool ReadModePropertyReference(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                        const BACnetDeviceObjectPropertyReference& reference,
                                        uint32_t enrollmentInstance, uint32_t& mode);
  // Unlike GetProperty it asks only the host and the stored values, and logs nothing.
  static bool ReadRealProperty(const BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                               BACnetObjectIdentifier object, PropertyId property, float& value);
  // | IP_Address | BACnet_IP_UDP_Port |
  static bool ReadNetworkPortIpAddressAndPort(BACnetDBDevice& device, uint32_t networkPortInstance,
                                              const BACnetStackCallbacks& callbacks, std::array<uint8_t, 6>& address);

  static bool IsLocalDeviceReference(const BACnetDeviceObjectPropertyReference& reference,
                                     const BACnetDBDevice& device);
  // A standard type of which a device may add objects: any but Device itself and the withdrawn Network Security.
  static constexpr bool IsObjectTypeSupported(ObjectType type) {
    constexpr ObjectType kNetworkSecurity{38};
    return type <= ObjectType::colorTemperature && type != ObjectType::device && type != kNetworkSecurity;
  }
  // The stack keeps the property in the state of its object, so that a write to the host would miss it.
  static bool IsStackHeldProperty(const BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property);

  // How much may be sent, and how long to wait (_Limits.cpp)

  // The longest APDU that both sides and the link allow; 0 on failure.
  static uint16_t GetMaxAPDULength(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, DataLinkType linkType,
                                   uint8_t requesterMaxApduCode);
  // The octets of service data that the answer to `request` may carry, over all its segments; 0 when nothing fits.
  static uint32_t GetUsableResponseLength(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                          DataLinkType linkType, const BACnetNetworkParameters& request);
  static bool IsSegmentedResponsePossible(const BACnetStackCallbacks& callbacks, const BACnetDBDevice& device,
                                          const BACnetNetworkParameters& request);
  // The time for a confirmed request of our own and all its retries.
  static bool GetExternalRequestTimeout(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                        uint32_t& seconds);

  // Status_Flags (_StatusFlags.cpp)

  // From Event_State, Reliability and Out_Of_Service. Declined for a type whose flags only the host knows.
  static PropertyResult GetStatusFlags(BACnetDBDevice& device, BACnetObjectIdentifier object,
                                       const BACnetStackCallbacks& callbacks, BACnetAbstractSyntaxType& value,
                                       BACnetStackErrorContainer& error);

  // Priority arrays (_PriorityArray.cpp)

  static bool IsPropertyCommandable(const BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property);
  // From the object's state, else slot by slot from the host. `outOfRange` is raised for a date or time of the host's
  // that is none.
  static bool GetPriorityArray(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                               std::optional<uint32_t> arrayIndex, const BACnetStackCallbacks& callbacks,
                               BACnetAbstractSyntaxType& value, bool& outOfRange);
  static bool InsertStackHeldPriorityArray(const BACnetPriorityArray& priorityArray, std::optional<uint32_t> arrayIndex,
                                           BACnetAbstractSyntaxType& value);

  // Writing (_Write.cpp)

  // Checks the write, and hands it to the stack's own values, the host or the stored values, whichever takes it first:
  //   SetProperty(device, callbacks, object, {property, arrayIndex, value, error, priority, source}, {link})
  // It clears the error record first. A refused write changes nothing.
  static bool SetProperty(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, BACnetObjectIdentifier object,
                          const PropertyWrite& write, const WriteOrigin& origin = {});
  static bool SetPropertyWithoutChannelFanOut(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                              BACnetObjectIdentifier object, const PropertyWrite& write,
                                              const WriteOrigin& origin = {});
  // The object exists and has the property.
  static bool ValidateObjectAndProperty(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                                        PropertyId property, BACnetPropertyProfile& profile,
                                        BACnetStackErrorContainer& error);
  // After a write service: has the next tick evaluate the faults that the write may have changed.
  static void QueueEventReevaluationAfterWrite(BACnetDBDevice& device, BACnetObjectIdentifier object,
                                               PropertyId property);

  // Event reporting (alarms/)

  // Evaluates the changed object, then every Event Enrollment that the change concerns. True when it sent a
  // notification.
  static bool CheckForAlarmsAndEvents(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                      BACnetDataLinkLayer& dataLinkLayer, BACnetObjectIdentifier object,
                                      PropertyId property);

  // Change of value (application/cov/BACnetBusinessLogic_COV.cpp)

  // The property may have changed: runs those of the next two whose services the device executes.
  static void NotifyCOVSubscribers(const ObjectContext& object, BACnetDataLinkLayer& dataLinkLayer,
                                   PropertyId property);
  static void UpdateCOVSubscriptions(const ObjectContext& object, BACnetDataLinkLayer& dataLinkLayer,
                                     PropertyId property);
  static void UpdateCOVMultipleSubscriptions(const ObjectContext& object, BACnetDataLinkLayer& dataLinkLayer,
                                             PropertyId property);
  // The object's Event_State has changed, and with it its Status_Flags. A device that stands alone tells nobody.
  static void UpdateEventStateCOVSubscriptions(const ObjectContext& object);
  // Once a tick: lifetimes, COV_Period and Max_Notification_Delay. True when any notification was due.
  static bool RunCOVTimers(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                           BACnetDataLinkLayer& dataLinkLayer, int64_t now);

  // The list services (_Lists.cpp). Both clear the error record first, and note in it the element that was refused.

  // An element that the list holds already is not added again.
  static bool AddListElement(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                             BACnetObjectIdentifier object, const PropertyWrite& elements);
  // All or none. The host is never asked to remove an element.
  static bool RemoveListElement(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                BACnetObjectIdentifier object, const PropertyWrite& elements);
  // True, with the error recorded, for the Device's Device_Address_Binding.
  static bool RefuseDeviceAddressBindingWrite(ObjectType type, PropertyId property, BACnetStackErrorContainer& error);

  // The ranges of written values (_Ranges.cpp)

  static bool ValidateSetValue(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                               const BACnetAbstractSyntaxType& value, const BACnetStackCallbacks& callbacks,
                               BACnetStackErrorContainer& error);
  // False for what could be written but not read back. `position` is for the log.
  static bool IsWrittenElementWithinStackLimits(const BACnetObjectBase& element, uint32_t position);
  // In octets.
  static size_t LongestNestedCharacterString(const BACnetObjectBase& value);
};

}  // namespace QVRBACnetStack
