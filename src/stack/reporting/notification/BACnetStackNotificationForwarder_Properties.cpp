#include "stack/host/BACnetStackCallbacks.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/reporting/notification/ListEditing.h"

namespace QVRBACnetStack {
namespace {

// The object's reads, writes and removals report under the operations that the device database delegates to.
using AsGetProperty = ReportsAs<"QVRBACnetStack::BACnetStackNotificationForwarder::GetProperty">;
using AsSetProperty = ReportsAs<"QVRBACnetStack::BACnetStackNotificationForwarder::SetProperty">;
using AsRemoveProperty = ReportsAs<"QVRBACnetStack::BACnetStackNotificationForwarder::RemoveProperty">;

// A subscription that memory cannot copy is told as "Out of memory".
constexpr ListEditing::Names kSubscriptions{"Subscribed_Recipients", "Subscribed_Recipients'",
                                            "BACnetEventNotificationSubscription", false};

PropertyResult WriteFlag(const PropertyWrite& write, bool& flag) {
  const auto* written = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!written) return write.Refuse(ErrorCode::invalidDataType);
  flag = written->GetValue();
  return PropertyResult::served;
}

// A written NULL arrives as the primitive, whatever the property's datatype.
PropertyResult WriteProcessFilter(const PropertyWrite& write, BACnetProcessIdSelection& filter) {
  if (const auto* written = write.value.GetAs<BACnetProcessIdSelection>()) {
    filter = *written;
  } else if (write.value.GetDatatypeAt(0) == Datatype::null) {
    filter.SetNull();
  } else {
    return write.Refuse(ErrorCode::invalidDataType);
  }
  return PropertyResult::served;
}

}  // namespace

PropertyResult BACnetStackNotificationForwarder::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::outOfService:
      return read.Answer<BACnetPrimitiveBOOL>(outOfService_);
    case PropertyId::recipientList:
      return recipients_.Read(read, AsGetProperty());
    case PropertyId::reliability:
      return read.Answer<BACnetReliability>(reliability_);
    case PropertyId::localForwardingOnly:
      return read.Answer<BACnetPrimitiveBOOL>(localForwardingOnly_);
    case PropertyId::processIdentifierFilter:
      return read.AnswerCopyOf(processIdentifierFilter_);
    case PropertyId::subscribedRecipients:
      return ListEditing::Read(read, subscriptions_, kSubscriptions.element, AsGetProperty());
    case PropertyId::portFilter:
      return ListEditing::Read(read, portFilter_, "BACnetPortPermission", AsGetProperty());
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNotificationForwarder::WriteGenerated(const ObjectContext& context,
                                                                const PropertyWrite& write) {
  switch (write.property) {
    case PropertyId::outOfService:
      return WriteFlag(write, outOfService_);
    case PropertyId::recipientList:
      return AfterListChange(context, write.property, recipients_.Replace(write, AsSetProperty()));
    case PropertyId::reliability:
      return WriteReliability(write);
    case PropertyId::localForwardingOnly:
      return WriteFlag(write, localForwardingOnly_);
    case PropertyId::processIdentifierFilter:
      return WriteProcessFilter(write, processIdentifierFilter_);
    case PropertyId::subscribedRecipients:
      return AfterListChange(context, write.property,
                             ListEditing::Replace(write, subscriptions_, kSubscriptions, AsSetProperty()));
    case PropertyId::portFilter:
      return WritePortFilter(write);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNotificationForwarder::RemoveListElements(const ObjectContext& context,
                                                                    const PropertyWrite& elements) {
  switch (elements.property) {
    case PropertyId::recipientList:
      return AfterListChange(context, elements.property, recipients_.Remove(elements, AsRemoveProperty()));
    case PropertyId::subscribedRecipients:
      return AfterListChange(context, elements.property,
                             ListEditing::Remove(elements, subscriptions_, kSubscriptions, AsRemoveProperty()));
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackNotificationForwarder::WriteReliability(const PropertyWrite& write) {
  if (!outOfService_) return write.Refuse(ErrorCode::writeAccessDenied);
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!written) return write.Refuse(ErrorCode::invalidDataType);
  if (written->GetValue() > UINT16_MAX) return write.Refuse(ErrorCode::valueOutOfRange);
  reliability_ = Reliability{written->GetValue()};
  return PropertyResult::served;
}

// A peer may enable and disable the ports, but neither add, remove nor reorder them (clause 12.51.11).
PropertyResult BACnetStackNotificationForwarder::WritePortFilter(const PropertyWrite& write) {
  std::span<BACnetPortPermission> ports = portFilter_;
  if (write.arrayIndex) {
    if (*write.arrayIndex == 0) return write.Refuse(ErrorCode::writeAccessDenied);
    if (*write.arrayIndex > ports.size()) return write.Refuse(ErrorCode::invalidArrayIndex);
    ports = ports.subspan(*write.arrayIndex - 1, 1);
  }
  const auto written = [&](size_t position) { return write.value.GetAs<BACnetPortPermission>(position); };
  if (!written(0)) return write.Refuse(ErrorCode::invalidDataType);
  if (write.value.GetSize() != ports.size()) return write.Refuse(ErrorCode::writeAccessDenied);

  for (size_t position = 0; position < ports.size(); ++position) {
    if (!written(position)) return write.Refuse(ErrorCode::invalidDataType);
    if (written(position)->GetPortId() != ports[position].GetPortId())
      return write.Refuse(ErrorCode::writeAccessDenied);
  }
  for (size_t position = 0; position < ports.size(); ++position) {
    ports[position].SetEnabled(written(position)->IsEnabled());
  }
  return PropertyResult::served;
}

PropertyResult BACnetStackNotificationForwarder::AfterListChange(const ObjectContext& context, PropertyId list,
                                                                 PropertyResult result) {
  if (!result.IsServed()) return result;
  ReconcileNotificationForwarderRecipientDAB(context.device);
  TellHost(context, list);
  return result;
}

// Both lists are to survive a restart, and only the host can store them.
void BACnetStackNotificationForwarder::TellHost(const ObjectContext& context, PropertyId list) {
  const auto& hook = list == PropertyId::recipientList ? context.callbacks.HookNotificationForwarderRecipients
                                                       : context.callbacks.HookNotificationForwarderSubscriptions;
  if (hook) hook(context.GetDeviceInstance(), context.GetInstance());
}

}  // namespace QVRBACnetStack
