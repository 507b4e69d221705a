/*
 * Carries out WriteGroup by going through the device's Channel objects and writing those that
 * belong to the requested group. For each member it reads the channel number, tells the host's
 * hook, and then writes the changes in the request that carry this number. There is no answer to
 * the sender: a write that fails is logged and the remaining ones go on.
 */
#include "stack/application/processors/properties/BACnetWriteGroupProcessor.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/types/control/BACnetChannelValue.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetWriteGroupProcessor>;

// The size for index 0.
std::optional<uint32_t> ReadControlGroup(const ServiceContext& context, BACnetObjectIdentifier channel,
                                         uint32_t index) {
  BACnetAbstractSyntaxType value;
  // The error stays local, so a Channel whose groups can't be read leaves no trace in the
  // request's own error record.
  BACnetStackErrorContainer error;
  const PropertyRead read{PropertyId::controlGroups, index, value, error};
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, channel, read)) return std::nullopt;
  const auto number = value.GetObjectByDatatypeAndTakeControl(Datatype::unsignedInteger);
  const auto* group = dynamic_cast<const BACnetPrimitiveUINT*>(number.get());
  return group ? std::optional(group->GetValue()) : std::nullopt;
}

bool IsMemberOfGroup(const ServiceContext& context, BACnetObjectIdentifier channel, uint32_t group) {
  // Index 0 gives the array size, and a size that can't be read counts as no groups. With a size
  // of 3, the loop reads the indexes 1, 2 and 3.
  const uint32_t count = ReadControlGroup(context, channel, 0).value_or(0);
  for (uint32_t position = 0; position < count; ++position) {
    // An element that can't be read is an empty optional, which equals no group number, so the
    // search goes on with the next one.
    if (ReadControlGroup(context, channel, position + 1) == group) return true;
  }
  return false;
}

// In the form in which WriteProperty would bring it: a primitive bare, anything else inside a BACnetChannelValue.
BACnetAbstractSyntaxType GetWrittenValue(const BACnetGroupChannelValue& change) {
  const BACnetAbstractSyntaxType& value = *change.GetValue();
  // Without a context tag the value is already in its bare form. Otherwise the tag number selects
  // the arm of the channel value, and the first object inside the tag becomes its content. It is
  // cloned because the request keeps its own.
  if (value.GetContextTagNumber() == kNoContextTag) return value;
  auto wrapped = TryMake<BACnetChannelValue>();
  const auto choice = static_cast<BACnetChannelValue::Choice>(value.GetContextTagNumber());
  if (!wrapped || !wrapped->SetConstructedArm(choice, value.GetObjectAt(0)->Clone())) return {};
  return BACnetAbstractSyntaxType(std::move(wrapped));
}

}  // namespace

static void WriteChannel(const ServiceContext& context, const BACnetWriteGroupRequest& request,
                         BACnetObjectIdentifier channel, const BACnetGroupChannelValue& change) {
  // A priority in the single change wins over that of the request: a change with 8 in a request
  // with 12 is written at 8, its neighbours without one at 12.
  const uint8_t priority = change.GetOverridingPriority().value_or(request.GetWritePriority());
  const BACnetAbstractSyntaxType value = GetWrittenValue(change);
  BACnetStackErrorContainer error;
  const PropertyWrite write{PropertyId::presentValue, std::nullopt, value, error, priority};
  if (BACnetBusinessLogic::SetProperty(context.device, context.callbacks, channel, write, {&context.link})) return;
  Here().Error(
      "WriteGroup: failed to set Present_Value for Channel instance=[%u] (channelNumber=[%u]) at priority=[%u]",
      channel.GetInstance(), change.GetChannel(), priority);
}

void BACnetWriteGroupProcessor::Process(const ServiceContext& context, const BACnetWriteGroupRequest& request) {
  if (request.GetGroupNumber() == 0) {
    Log().Error("WriteGroup group number 0 is reserved and is ignored");
    return;
  }
  // The instances are copied before the loop, so that hooks and writes don't run while the
  // device's own object set is being walked. When memory runs out the partial list is dropped and
  // no Channel is written.
  std::vector<uint32_t> channels;
  if (!context.device.GetObjectInstancesOfObjectType(ObjectType::channel, channels)) {
    Log().Error("Out of memory");
    return;
  }
  for (const uint32_t instance : channels) {
    const BACnetObjectIdentifier channel(ObjectType::channel, instance);
    uint32_t number = 0;
    if (!IsMemberOfGroup(context, channel, request.GetGroupNumber()) ||
        !BACnetBusinessLogic::GetPropertyUInt(context.callbacks, context.device, channel, PropertyId::channelNumber,
                                              number)) {
      continue;
    }
    // The hook runs once for each member Channel, ahead of its writes, and even when no change
    // carries its number. An inhibit delay that the request leaves out is passed as false.
    if (const auto& hook = context.callbacks.HookWriteGroup) {
      hook(context.device.GetDeviceInstance(), instance, request.HasInhibitDelay() && request.GetInhibitDelay());
    }
    for (const BACnetGroupChannelValue& change : request.GetChangeList()) {
      // The search doesn't stop at the first match: a number that is listed twice is written
      // twice, in the order of the list.
      if (change.GetChannel() == number) WriteChannel(context, request, channel, change);
    }
  }
}

}  // namespace QVRBACnetStack
