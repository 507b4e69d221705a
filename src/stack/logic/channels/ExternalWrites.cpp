#include "stack/logic/channels/ExternalWrites.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/Channels.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/objects/groups/BACnetStackChannel.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "stack/types/control/BACnetLightingCommand.h"

namespace QVRBACnetStack {
namespace {

using Result = ExternalWriteResult;

Result Fail(Failed) { return Result::failed; }

// False for a NaN, too, where the datatype is a whole number.
bool FitsDatatype(const PendingWrite& write) {
  if (write.datatype == Datatype::signedInteger) return write.value >= INT32_MIN && write.value <= INT32_MAX;
  if (write.datatype != Datatype::unsignedInteger && write.datatype != Datatype::enumerated) return true;
  return write.value >= 0 && write.value <= UINT32_MAX;
}

// Whether the value could be appended; nothing for a datatype that is no number.
std::optional<bool> AppendNumber(const PendingWrite& write, BACnetAbstractSyntaxType& value) {
  switch (write.datatype) {
    case Datatype::null:
      return value.Emplace<BACnetPrimitiveNULL>();
    case Datatype::boolean:
      return value.Emplace<BACnetPrimitiveBOOL>(write.value != 0);
    case Datatype::unsignedInteger:
      return value.Emplace<BACnetPrimitiveUINT>(static_cast<uint32_t>(write.value));
    case Datatype::signedInteger:
      return value.Emplace<BACnetPrimitiveINT>(static_cast<int32_t>(write.value));
    case Datatype::real:
      return value.Emplace<BACnetPrimitiveREAL>(static_cast<float>(write.value));
    case Datatype::doubleReal:
      return value.Emplace<BACnetPrimitiveDOUBLE>(write.value);
    case Datatype::enumerated:
      return value.Emplace<BACnetPrimitiveENUM>(static_cast<uint32_t>(write.value));
    default:
      return std::nullopt;
  }
}

bool AppendLightingCommand(const HostLightingCommand& fields, BACnetAbstractSyntaxType& value) {
  BACnetLightingCommand command;
  return command.SetOperation(static_cast<LightingOperation>(fields.operation)) &&
         (!fields.targetLevel || command.SetTargetLevel(*fields.targetLevel)) &&
         (!fields.rampRate || command.SetRampRate(*fields.rampRate)) &&
         (!fields.stepIncrement || command.SetStepIncrement(*fields.stepIncrement)) &&
         (!fields.fadeTime || command.SetFadeTime(*fields.fadeTime)) &&
         (!fields.priority || command.SetPriority(*fields.priority)) &&
         value.InsertObjectAndTakeControl(command.Clone());
}

// A device that this stack hosts needs no binding.
std::optional<DeviceRoute> FindRoute(BACnetDBDevice& device, uint32_t instance) {
  BACnetNetworkParameters internal;
  if (!internal.SetDestinationToVirtualDevice(device, instance)) {
    const DeviceRoute* bound = device.GetAddressBindings().Resolve(instance);
    return bound ? std::optional(*bound) : std::nullopt;
  }
  DeviceRoute route;
  route.network = internal.GetDestinationNetwork();
  route.mac.Assign(internal.GetDestinationAddress());
  route.connectionString.Assign(internal.GetConnectionString());
  return route;
}

std::unique_ptr<BACnetWritePropertyRequest> MakeRequest(const PendingWrite& write,
                                                        const BACnetAbstractSyntaxType& value) {
  const PropertyAddress& target = write.target;
  return TryMake<BACnetWritePropertyRequest>(target.object.GetObjectType(), target.object.GetInstance(),
                                             target.property, value, target.arrayIndex, write.priority);
}

bool Send(BACnetDBDevice& device, const DeviceRoute& route, const PendingWrite& write,
          std::unique_ptr<BACnetWritePropertyRequest> request) {
  BACnetInterface& stack = *device.GetInterface();
  const PeerFields peer{route.connectionString.Get(), route.networkPortInstance, route.network, route.mac.Get()};
  const SentRequest sent = stack.SendConfirmedRequest(std::move(request), peer, {.device = &device});
  if (!sent || write.writeId == ChannelWrite::kNoWriteId) return sent.has_value();
  // A member that takes no NULL has nothing to relinquish, which is no failure (clause 12.53.7).
  return stack.TrackSentConfirmedRequest(*sent, write.writeId, write.datatype == Datatype::null);
}

}  // namespace

static Result KeepOrSkip(DABTable& bindings, const PendingWrite& write, bool keep) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SendExternalWriteProperty">;
  const bool kept = keep && bindings.RememberPendingWrite(write);
  Here().Notice("SendExternalWriteProperty: device instance=[%u] not resolved in DAB - %s", write.target.deviceInstance,
                kept ? "the write is kept until it binds" : "skipping the external write");
  return kept ? Result::kept : Result::unresolved;
}

namespace {

Result SendKeptChannelWrite(BACnetDBDevice& device, const PendingWrite& write) {
  if (write.datatype != Datatype::lightingCommand) {
    return SendExternalWriteProperty(device, write, /*keepIfUnbound=*/false);
  }
  BACnetAbstractSyntaxType command;
  if (!AppendLightingCommand(write.lightingCommand, command)) return Result::failed;
  return SendExternalLightingCommand(device, write, command);
}

bool SendKeptWrite(BACnetDBDevice& device, const PendingWrite& write) {
  if (write.writeId == ChannelWrite::kNoWriteId) {
    return SendExternalWriteProperty(device, write, /*keepIfUnbound=*/true) == Result::sent;
  }
  BACnetStackChannel* channel = FindChannelByWriteId(device, write.writeId);
  if (!channel) return false;
  const bool sent = SendKeptChannelWrite(device, write) == Result::sent;
  channel->GetWrite().ResolveWaitingRemoteWrite(write.writeId, sent);
  return sent;
}

}  // namespace

std::optional<double> ToExternalNumber(const BACnetObjectBase& value) {
  if (value.GetDatatype() == Datatype::null) return 0.0;
  if (const auto* number = dynamic_cast<const BACnetPrimitiveBOOL*>(&value)) return number->GetValue() ? 1.0 : 0.0;
  if (const auto* number = dynamic_cast<const BACnetPrimitiveUINT*>(&value)) return number->GetValue();
  if (const auto* number = dynamic_cast<const BACnetPrimitiveINT*>(&value)) return number->GetValue();
  if (const auto* number = dynamic_cast<const BACnetPrimitiveREAL*>(&value)) return number->GetValue();
  if (const auto* number = dynamic_cast<const BACnetPrimitiveDOUBLE*>(&value)) return number->GetValue();
  if (const auto* number = dynamic_cast<const BACnetPrimitiveENUM*>(&value)) return number->GetValue();
  return std::nullopt;
}

Result SendExternalWriteProperty(BACnetDBDevice& device, const PendingWrite& write, bool keepIfUnbound) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SendExternalWriteProperty">;
  const uint32_t instance = write.target.deviceInstance;
  const auto datatype = unsigned(write.datatype);
  if (!device.GetInterface()) {
    return Fail(Here().Error("SendExternalWriteProperty: interface=[%p] device=[%p] NULL",
                             static_cast<void*>(device.GetInterface()), static_cast<void*>(&device)));
  }
  if (!FitsDatatype(write)) {
    return Fail(Here().Error("SendExternalWriteProperty: value=[%f] does not fit datatype=[%u] - nothing sent",
                             write.value, datatype));
  }
  const std::optional<DeviceRoute> route = FindRoute(device, instance);
  if (!route) return KeepOrSkip(device.GetAddressBindings(), write, keepIfUnbound);
  device.GetAddressBindings().RemovePendingWrite(write);
  if (route->connectionString.empty()) {
    return Fail(Here().Error(
        "SendExternalWriteProperty: DAB resolved instance=[%u] but the entry has an empty connection string",
        instance));
  }

  BACnetAbstractSyntaxType value;
  const std::optional<bool> appended = AppendNumber(write, value);
  if (!appended) {
    return Fail(
        Here().Error("SendExternalWriteProperty: unsupported datatype=[%u] or negative-unsigned value", datatype));
  }
  if (!*appended) {
    return Fail(Here().Error(
        "SendExternalWriteProperty: could not build the datatype=[%u] value to write - nothing sent", datatype));
  }
  auto request = MakeRequest(write, value);
  if (!request) return Fail(Here().Error("SendExternalWriteProperty: failed to allocate BACnetWritePropertyRequest"));
  return Send(device, *route, write, std::move(request)) ? Result::sent : Result::failed;
}

Result SendExternalLightingCommand(BACnetDBDevice& device, const PendingWrite& write,
                                   const BACnetAbstractSyntaxType& command) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::SendExternalLightingCommand">;
  if (!device.GetInterface()) return Result::failed;
  const uint32_t instance = write.target.deviceInstance;
  const std::optional<DeviceRoute> route = FindRoute(device, instance);
  if (!route) {
    Here().Notice("SendExternalLightingCommand: device instance=[%u] not resolved in DAB", instance);
    return Result::unresolved;
  }
  if (route->connectionString.empty()) {
    Here().Error("SendExternalLightingCommand: device instance=[%u] resolved to an empty connection string", instance);
    return Result::unresolved;
  }

  auto request = MakeRequest(write, command);
  const char* failedStep = request ? "send" : "allocate";
  if (request && Send(device, *route, write, std::move(request))) return Result::sent;
  return Fail(Here().Error("SendExternalLightingCommand: failed to %s the WriteProperty to device instance=[%u]",
                           failedStep, instance));
}

size_t SendPendingExternalWrites(BACnetDBDevice& device, uint32_t boundInstance) {
  if (!device.GetInterface()) return 0;
  size_t sent = 0;
  for (const PendingWrite& write : device.GetAddressBindings().TakePendingWrites(boundInstance)) {
    if (SendKeptWrite(device, write)) ++sent;
  }
  return sent;
}

}  // namespace QVRBACnetStack
