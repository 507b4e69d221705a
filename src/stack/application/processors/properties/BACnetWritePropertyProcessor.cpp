/*
 * Executes WriteProperty, and provides the peer write that WritePropertyMultiple shares. A request
 * passes the priority check, gets a value source that names its sender, and is then written
 * through the business logic. A successful write queues the event checks that follow from it, and
 * afterwards the backup deadline is extended. A failure is turned into a reason that the write
 * services can answer with.
 */
#include "stack/application/processors/properties/BACnetWritePropertyProcessor.h"

#include "stack/application/processors/BackupDeadline.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/channels/ChannelFanOut.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

std::optional<BACnetAddress> GetSenderAddress(const BACnetNetworkParameters& sender) {
  // Past this test one of the three forms below is present, and a connection string that is used
  // has a length that fits an address.
  if (!HasValueSourceAddress(sender)) return std::nullopt;
  // A source address in the message comes first, together with its network. The virtual MAC and
  // the connection only describe a peer on the local network.
  if (!sender.GetSourceAddress().empty()) return BACnetAddress(sender.GetSourceNetwork(), sender.GetSourceAddress());
  if (sender.HasIpv6Vmac()) return BACnetAddress(kLocalNetwork, sender.GetIpv6Vmac());
  return BACnetAddress(kLocalNetwork, sender.GetConnectionString());
}

// The write services have an error of their own for a list that is full.
void TranslateFailure(BACnetStackErrorContainer& error) {
  // A failure without a recorded reason becomes an abort, so that the caller has something to
  // answer with.
  if (!error.IsSet()) {
    error.SetAbort(AbortReason::other);
  } else if (error.GetKind() == OutcomeKind::error && error.GetErrorCode() == ErrorCode::noSpaceToAddListElement) {
    error.SetError(ErrorClass::resources, ErrorCode::noSpaceToWriteProperty);
  }
}

}  // namespace

bool BACnetWritePropertyProcessor::Process(const ServiceContext& context, const BACnetWritePropertyRequest& request) {
  const std::optional<uint8_t> priority = request.GetPriority();
  // Checked before anything is written. Below, 0 stands for a priority that was not given, so a
  // number outside the range must not get that far.
  if (priority && !IsCommandPriority(*priority)) {
    return Error(context.error, ErrorClass::services, ErrorCode::parameterOutOfRange,
                 "WriteProperty priority=[%u] is outside %u..%u", *priority, kHighestCommandPriority,
                 kLowestCommandPriority);
  }
  const BACnetObjectIdentifier object = request.GetObjectIdentifier();
  const std::optional<BACnetValueSource> source = BuildValueSourceFromNetworkParameters(context.parameters);
  // A writer that Value_Source would not name.
  if (!source && HasValueSourceAddress(context.parameters)) return AbortOutOfMemory(context.error);
  // The write refers to the context's error record and points to the local value source, so it
  // must not be kept beyond this call.
  const PropertyWrite write{.property = request.GetPropertyIdentifier(),
                            .arrayIndex = request.GetPropertyArrayIndex(),
                            .value = request.GetPropertyValue(),
                            .error = context.error,
                            .priority = priority.value_or(0),
                            .source = source ? &*source : nullptr};
  if (!WriteForPeer(context, object, write)) return false;
  ExtendBackupDeadline(context, object);
  return true;
}

std::optional<BACnetValueSource> BuildValueSourceFromNetworkParameters(const BACnetNetworkParameters& sender) {
  std::optional<BACnetAddress> address = GetSenderAddress(sender);
  BACnetValueSource source;
  // An empty result means either a sender without an address or a failure to store it. Callers
  // tell the two apart with HasValueSourceAddress.
  if (!address || !source.SetAddress(std::move(*address))) return std::nullopt;
  return source;
}

bool HasValueSourceAddress(const BACnetNetworkParameters& sender) {
  if (!sender.GetSourceAddress().empty() || sender.HasIpv6Vmac()) return true;
  const Octets mac = sender.GetConnectionString();
  // A connection string longer than a network-layer address can be is taken as a mere name and not
  // as an address.
  return !mac.empty() && mac.size() <= BACNET_NPDU_MAX_SLEN;
}

bool WriteForPeer(const ServiceContext& context, BACnetObjectIdentifier object, PropertyWrite write,
                  const LogSite& site) {
  BACnetDBDevice& device = context.device;
  // The write was passed by value, so the priority filled in here doesn't reach the caller's copy.
  // Properties that aren't commandable keep 0.
  if (write.priority == 0 && BACnetBusinessLogic::IsPropertyCommandable(device, object, write.property)) {
    write.priority = kLowestCommandPriority;
  }
  // The refusal comes first and stops the evaluation, so a Channel write that is refused never
  // reaches SetProperty.
  if (!RefuseChannelWriteInProgress(device, object, write.property, write.error) &&
      BACnetBusinessLogic::SetProperty(device, context.callbacks, object, write, {&context.link})) {
    BACnetBusinessLogic::QueueEventReevaluationAfterWrite(device, object, write.property);
    return true;
  }
  // The record belongs to the caller, who reads the translated reason after this returns false.
  TranslateFailure(write.error);
  return site.Error(
      "Error occurred when setting the property for objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
      static_cast<unsigned>(object.GetObjectType()), object.GetInstance(), static_cast<unsigned>(write.property));
}

}  // namespace QVRBACnetStack
