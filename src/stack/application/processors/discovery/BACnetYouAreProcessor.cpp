#include "stack/application/processors/discovery/BACnetYouAreProcessor.h"

#include <algorithm>

#include "stack/application/processors/discovery/OwnIdentity.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetYouAreProcessor>;

LogSite InAssignment(std::source_location location = std::source_location::current()) {
  return Log(location).InClass(typeid(BACnetYouAreProcessor), "AssignDeviceInstance");
}

constexpr uint8_t kHighestMstpManagerAddress = 127;

bool FitsPort(Octets mac, DataLinkType type) {
  const auto consistsOf = [mac](uint8_t octet) { return std::ranges::count(mac, octet) == std::ssize(mac); };
  switch (type) {
    case DataLinkType::mstp:
      return mac.size() == kMstpMacLength && mac[0] <= kHighestMstpManagerAddress;
    case DataLinkType::ipv4:
      return mac.size() == kIpv4MacLength;
    case DataLinkType::sc:
      return mac.size() == kScVmacLength && !consistsOf(0x00) && !consistsOf(0xFF);
    default:
      return false;
  }
}

bool IsSameText(const BACnetPrimitiveCharSTRING& left, const BACnetPrimitiveCharSTRING& right) {
  return BACnetPrimitiveCharSTRING::TextEquals(left.GetValue(), left.GetEncoding(), right.GetValue(),
                                               right.GetEncoding());
}

bool NamesThisDevice(const ServiceContext& context, const BACnetYouAreRequest& request) {
  const std::optional<DeviceIdentity> own = ReadOwnIdentity(context);
  return own && own->vendorId == request.GetVendorId() && IsSameText(own->modelName, request.GetModelName()) &&
         IsSameText(own->serialNumber, request.GetSerialNumber());
}

}  // namespace

// Only an MS/TP port can take one.
static void OfferMacAddress(const ServiceContext& context, Octets mac) {
  const BACnetNetworkParameters& parameters = context.parameters;
  if (parameters.GetDataLinkType() != DataLinkType::mstp || !parameters.HasNetworkPortInstance()) return;
  const uint32_t port = parameters.GetNetworkPortInstance();
  if (AssignPendingMstpMacAddress(context.device, port, mac, context.callbacks)) return;
  Here().Notice("You-Are: the assigned MAC address was not taken for network port %u - not changeable", port);
}

// Tells the host as a write of the Device's Object_Identifier would. Answers its error code when it refuses.
static std::optional<unsigned> AskHost(const BACnetStackCallbacks& callbacks, uint32_t from, uint32_t to) {
  if (!callbacks.CallbackSetPropertyObjectIdentifier) return std::nullopt;
  ErrorCode code = ErrorCode::success;
  const PropertyAddress address{from, {ObjectType::device, from}, PropertyId::objectIdentifier};
  if (callbacks.CallbackSetPropertyObjectIdentifier(address, {ObjectType::device, to}, /*priority=*/0, code)) {
    return std::nullopt;
  }
  return static_cast<unsigned>(code);
}

static bool IsFreeInstance(const ServiceContext& context, uint32_t instance) {
  if (instance > BACnetObjectIdentifier::kMaxInstance) {
    return InAssignment().Error("You-Are: device instance [%u] cannot be assigned", instance);
  }
  if (context.link.GetDatabase().GetDBDevice(instance)) {
    return InAssignment().Error("You-Are: device instance [%u] is already held by another device in this database",
                                instance);
  }
  if (context.link.IsVirtualDeviceOnVirtualRouter(context.device.GetDeviceInstance(), instance)) {
    return InAssignment().Error("You-Are: device instance [%u] is already a virtual device in the router", instance);
  }
  return true;
}

namespace {

bool RenumberDeviceObject(BACnetDBDevice& device, uint32_t to) {
  return device.UpdateObjectIdentifier(device.GetDeviceIdentifier(), {ObjectType::device, to});
}

}  // namespace

// The host has accepted, and is told to go back when the stack cannot follow.
static bool Renumber(const ServiceContext& context, uint32_t from, uint32_t to) {
  if (!RenumberDeviceObject(context.device, to)) {
    InAssignment().Error("You-Are: failed to re-key the Device object to instance [%u]", to);
    AskHost(context.callbacks, to, from);
    return false;
  }
  if (context.link.UpdateVirtualDeviceInstance(from, to)) return true;

  InAssignment().Error("You-Are: failed to move virtual device [%u] to instance [%u] - assignment undone", from, to);
  if (!RenumberDeviceObject(context.device, from)) {
    return InAssignment().Error("You-Are: failed to restore the Device object to instance [%u] - it is left at [%u]",
                                from, to);
  }
  AskHost(context.callbacks, to, from);
  return false;
}

void BACnetYouAreProcessor::Process(const ServiceContext& context, const BACnetYouAreRequest& request,
                                    BACnetUnconfirmedRequestPDU& answer) {
  const BACnetObjectIdentifier assigned = request.GetDeviceIdentifier().GetValue();
  const bool assignsInstance = request.HasDeviceIdentifier() && assigned.GetObjectType() == ObjectType::device;
  const DataLinkType linkType = context.parameters.GetDataLinkType();
  const bool assignsMac = request.HasDeviceMACAddress() && linkType != DataLinkType::ipv6;
  const Octets mac = request.GetDeviceMACAddress().GetValue();

  if (assignsMac && !FitsPort(mac, linkType)) {
    Log().Error(
        "You-Are: Device MAC Address is not valid for the receiving port (length, or a reserved BACnet/SC VMAC) - "
        "ignoring the entire request per cl. 16.11.4");
    return;
  }
  if (!assignsInstance && !assignsMac) return;
  if (!NamesThisDevice(context, request)) {
    Log().Error(
        "You-Are: Vendor ID/Model Name/Serial Number do not match this device - ignoring the directed assignment per "
        "cl. 16.11.4");
    return;
  }

  // Read while the host still knows the device by its old instance.
  const std::optional<IAmValues> own = ReadIAmValues(context);
  if (!own) Log().Error("You-Are: failed to read this device's own properties for the post-acceptance I-Am");

  if (assignsInstance && !AssignDeviceInstance(context, assigned.GetInstance())) {
    Log().Error("You-Are: failed to assign the device instance [%u] - ignoring the request", assigned.GetInstance());
    return;
  }
  if (assignsMac) OfferMacAddress(context, mac);

  if (!own || context.device.IsUnconfigured()) return;
  if (!answer.SetService(own->ForInstance(context.device.GetDeviceInstance()))) {
    Log().Error("You-Are: failed to set the post-acceptance IAmRequest in the outgoing PDU");
  }
}

bool BACnetYouAreProcessor::AssignDeviceInstance(const ServiceContext& context, uint32_t instance) {
  BACnetDBDevice& device = context.device;
  const uint32_t current = device.GetDeviceInstance();
  const bool unconfigure = instance == BACnetObjectIdentifier::kNoInstance;

  if (unconfigure) {
    if (device.IsUnconfigured()) return true;
    if (const auto refusal = AskHost(context.callbacks, current, instance)) {
      return Log().Error("You-Are: the application refused to make the device unconfigured (errorCode [%u])", *refusal);
    }
  } else if (instance == current) {
    if (!device.IsUnconfigured()) return true;
    if (const auto refusal = AskHost(context.callbacks, current, instance)) {
      return Log().Error("You-Are: the application refused to configure the device at instance [%u] (errorCode [%u])",
                         instance, *refusal);
    }
  } else {
    if (!IsFreeInstance(context, instance)) return false;
    if (const auto refusal = AskHost(context.callbacks, current, instance)) {
      return Log().Error("You-Are: the application refused the assignment of device instance [%u] (errorCode [%u])",
                         instance, *refusal);
    }
    if (!Renumber(context, current, instance)) return false;
  }
  device.SetUnconfigured(unconfigure);
  return true;
}

}  // namespace QVRBACnetStack
