/*
 * Serves the properties of a notification class from memory and keeps the device address bindings
 * in step with its recipients. Reads are answered from the members, while writes and removals
 * reach the recipient list alone. After the list or a device number in it changes,
 * ReconcileNotificationClassRecipientDAB collects the devices now named and adjusts the bindings
 * recorded in heldBindings_. That record is also what OnDeleted uses to release them.
 */
#include "stack/reporting/notification/BACnetStackNotificationClass.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/References.h"
#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {
namespace {

// The object's reads, writes and removals report under the operations that the device database delegates to.
using AsGetProperty = ReportsAs<"QVRBACnetStack::BACnetStackNotificationClass::GetProperty">;
using AsSetProperty = ReportsAs<"QVRBACnetStack::BACnetStackNotificationClass::SetProperty">;
using AsRemoveProperty = ReportsAs<"QVRBACnetStack::BACnetStackNotificationClass::RemoveProperty">;

PropertyResult ReadPriorities(const PropertyRead& read, std::span<const uint8_t> priorities, const LogSite& site = {}) {
  // One line for a priority that cannot be made or appended, which the array rule leaves to its caller.
  size_t reached = 0;
  const PropertyResult result = BACnetStackObjectHelpers::ReadArray(
      read, priorities.size(),
      [&](size_t position) -> std::unique_ptr<BACnetObjectBase> {
        // The position is noted before the allocation, so that after a failure reached names the
        // priority concerned.
        return TryMake<BACnetPrimitiveUINT>(priorities[reached = position]);
      },
      BACnetStackObjectHelpers::CopyFailure::leftToCaller);
  // An abort is the one kind of failure logged here; other failed reads return without this line.
  if (result.IsFailed() && read.error.GetKind() == OutcomeKind::abort) {
    site.Error("error occurred when inserting priorty offset=[%zu] to result value", reached);
  }
  return result;
}

}  // namespace

const BACnetDestination* BACnetStackNotificationClass::GetRecipient(size_t position) const {
  if (position < GetRecipientCount()) return &recipients_.GetEntries()[position];
  return Log().Error("invalid offset=[%zu] for size=[%zu]", position, GetRecipientCount());
}

void BACnetStackNotificationClass::Clear() {
  // heldBindings_ is deliberately absent from this list: it must survive so that the bindings can
  // still be released.
  number_ = BACnetObjectIdentifier::kNoInstance;
  priorities_ = {};
  ackRequired_ = {};
  recipients_ = {};
}

PropertyResult BACnetStackNotificationClass::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  using enum EventTransition;
  switch (read.property) {
    case PropertyId::ackRequired:
      // The order is to-offnormal, to-fault, to-normal. If just faults need acknowledgement, the
      // answer is false, true, false.
      return read.Answer<BACnetEventTransitionBits>(ackRequired_[toOffnormal], ackRequired_[toFault],
                                                    ackRequired_[toNormal]);
    case PropertyId::notificationClass:
      return read.Answer<BACnetPrimitiveUINT>(number_);
    case PropertyId::priority:
      return ReadPriorities(read, priorities_, AsGetProperty());
    case PropertyId::recipientList:
      return recipients_.Read(read, AsGetProperty());
    default:
      // The notice is for requests from a peer; other reads of an unhandled property are declined
      // silently.
      if (read.forPeer) {
        AsGetProperty().Notice(
            "propertyIdentifier=[%u] is either invalid for this notificationClass object or it is not handled by this "
            "memory object",
            static_cast<unsigned>(read.property));
      }
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNotificationClass::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const auto property = static_cast<unsigned>(write.property);
  switch (write.property) {
    case PropertyId::ackRequired:
    case PropertyId::notificationClass:
    case PropertyId::priority:
      AsSetProperty().Notice("propertyIdentifier=[%u] write is not supported by this notificationClass object",
                             property);
      // Refuse answers the request with an error, whereas declined, as in the default case, says
      // that this object does not handle the property.
      return write.Refuse(ErrorCode::writeAccessDenied);
    case PropertyId::recipientList: {
      const PropertyResult result = recipients_.Replace(write, AsSetProperty());
      // A write that was not served leaves the bindings as they are.
      if (result.IsServed()) ReconcileNotificationClassRecipientDAB(context.device);
      return result;
    }
    default:
      AsSetProperty().Notice("propertyIdentifier=[%u] is not written by this notificationClass memory object",
                             property);
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNotificationClass::RemoveListElements(const ObjectContext& context,
                                                                const PropertyWrite& elements) {
  if (elements.property != PropertyId::recipientList) return PropertyResult::declined;
  const PropertyResult result = recipients_.Remove(elements, AsRemoveProperty());
  if (result.IsServed()) ReconcileNotificationClassRecipientDAB(context.device);
  return result;
}

void BACnetStackNotificationClass::OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier) {
  // Works from the bindings held and not from the recipients, which Clear may have emptied before.
  ReleaseDeviceBindings(device.GetAddressBindings(), heldBindings_);
}

void BACnetStackNotificationClass::OnObjectRenumbered(BACnetDBDevice&, BACnetObjectIdentifier from,
                                                      BACnetObjectIdentifier to) {
  // Renumberings of other objects arrive here too, so both type and instance must match.
  // Renumbering notification class 5 to 9 changes number_ if it is 5.
  if (from.GetObjectType() == kObjectType && from.GetInstance() == number_)
    SetNotificationClassNumber(to.GetInstance());
}

void BACnetStackNotificationClass::OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance,
                                                      uint32_t newInstance) {
  // The recipients come first, because the reconciliation reads the device numbers from them; in
  // the other order it would keep a binding for the old instance.
  recipients_.RenumberDevice(oldInstance, newInstance);
  ReconcileNotificationClassRecipientDAB(device);
}

void BACnetStackNotificationClass::ReconcileNotificationClassRecipientDAB(BACnetDBDevice& device) {
  std::vector<uint32_t> needed;
  // If memory runs out, needed may be incomplete, and reconciling with it could drop bindings
  // still in use. The held ones then stay unchanged until the next reconciliation.
  if (!TryAllocate([&] { recipients_.CollectDevices(device.GetDeviceInstance(), needed); })) return;
  ReconcileDeviceAddressBindings(device.GetAddressBindings(), needed, heldBindings_);
}

}  // namespace QVRBACnetStack
