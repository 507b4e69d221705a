#include "stack/logic/channels/ChannelFanOut.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/generated/CommandProperties.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostProperties.h"
#include "stack/logic/channels/ExternalWrites.h"
#include "stack/objects/groups/BACnetStackChannel.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/transaction/ClientTransactions.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetValueSource.h"

namespace QVRBACnetStack {
namespace {

// How many Channels may be passing a value on to one another at a time.
constexpr unsigned kMaxChainLength = 8;

unsigned CountRunningFanOuts(const BACnetDBDevice& device) {
  unsigned count = 0;
  for (auto [object, channel] : device.GetStates<BACnetStackChannel>()) count += channel.GetWrite().IsFanOutRunning();
  return count;
}

// The Channels of all devices share the ids. A device that stands alone sends nothing, and needs none.
uint32_t TakeWriteId(const BACnetDBDevice& device) {
  if (!device.GetInterface()) return ChannelWrite::kNoWriteId;
  uint32_t& last = device.GetInterface()->GetDatabase().GetClientTransactions().lastChannelWriteId;
  return last = ChannelWrite::NextWriteId(last);
}

bool IsUnset(const BACnetStackChannel::Reference& reference) {
  return reference.GetObjectIdentifier().GetInstance() == BACnetObjectIdentifier::kNoInstance ||
         (reference.HasDeviceIdentifier() &&
          reference.GetDeviceIdentifier().GetInstance() == BACnetObjectIdentifier::kNoInstance);
}

// A member's address, and its numbers as the log gives them.
struct Member : PropertyAddress {
  unsigned Type() const { return unsigned(object.GetObjectType()); }
  unsigned Instance() const { return object.GetInstance(); }
  unsigned Property() const { return unsigned(property); }
};

// The log names the fan-out as the write that starts it.
using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::PropagateChannelPresentValue">;

// One write of a Channel's value to all its members. The write of each answers its failure, if it is known at once.
class FanOut {
 public:
  FanOut(const ObjectContext& context, BACnetStackChannel& channel, const BACnetAbstractSyntaxType& written,
         uint8_t priority, BACnetDataLink* receivingLink)
      : context_(context),
        device_(context.device),
        channel_(channel),
        progress_(channel.GetWrite()),
        written_(written),
        priority_(priority),
        receivingLink_(receivingLink) {}

  void Run();

 private:
  void Start();
  bool Unwrap();
  const BACnetAbstractSyntaxType& GetValue() const { return unwrapped_.IsValid() ? unwrapped_ : written_; }

  Reliability WriteMember(const BACnetStackChannel::Reference& reference);
  const BACnetAbstractSyntaxType* FindValueForChannel(const Member& member) const;
  bool Coerce(const Member& member, bool isLocal, BACnetAbstractSyntaxType& value) const;

  Reliability WriteLocally(const Member& member, const BACnetAbstractSyntaxType& value);
  Reliability WriteThroughEngine(const Member& member, const BACnetAbstractSyntaxType& value);
  bool HandToHost(const Member& member, const BACnetObjectBase& value, ErrorCode& code) const;
  bool CanHandLightingCommandToHost(const Member& member, const BACnetLightingCommand& command) const;

  Reliability WriteRemotely(const Member& member, const BACnetAbstractSyntaxType& value);
  Reliability SendLightingCommand(const Member& member, const BACnetAbstractSyntaxType& value);
  Reliability Await(const Member& member, ExternalWriteResult result);

  const ObjectContext& context_;
  BACnetDBDevice& device_;
  BACnetStackChannel& channel_;
  ChannelWrite& progress_;
  const BACnetAbstractSyntaxType& written_;
  BACnetAbstractSyntaxType unwrapped_;
  uint8_t priority_;
  BACnetDataLink* receivingLink_;
  std::optional<uint32_t> bindingWait_;  // in seconds; without one, nothing is kept for an unbound device
};

void FanOut::Run() {
  Start();
  if (Unwrap()) {
    // By position, since a member may be this very list.
    for (size_t position = 0; position < channel_.ReferenceCount(); ++position) {
      progress_.NoteFailure(WriteMember(*channel_.GetObjectPropertyReference(position)));
    }
  } else {
    progress_.NoteFailure(Reliability::processError);
  }
  progress_.FinishFanOut();
}

void FanOut::Start() {
  if (progress_.IsWaitingForBinding()) {
    device_.GetAddressBindings().CancelPendingWritesForWriteId(progress_.GetCurrentWriteId());
  }
  progress_.StartWrite(TakeWriteId(device_));
  uint32_t seconds = 0;
  if (BACnetBusinessLogic::GetExternalRequestTimeout(device_, context_.callbacks, seconds)) bindingWait_ = seconds;
}

// The members take a value bare, not inside the BACnetChannelValue in which it travels.
bool FanOut::Unwrap() {
  const auto* wrapped = written_.GetSize() == 1 ? written_.GetAs<BACnetChannelValue>() : nullptr;
  if (!wrapped || !wrapped->GetArm()) return true;
  std::unique_ptr<BACnetObjectBase> bare = wrapped->GetArm()->Clone();
  if (bare) bare->SetContextTagNumber(kNoContextTag);
  if (unwrapped_.InsertObjectAndTakeControl(std::move(bare))) return true;
  return Here().Error(
      "Channel fan-out: out of memory unwrapping the lighting command for Channel instance=[%u] - not propagated",
      context_.GetInstance());
}

Reliability FanOut::WriteMember(const BACnetStackChannel::Reference& reference) {
  using Locality = BACnetStackChannel::Locality;
  if (IsUnset(reference)) return Reliability::noFaultDetected;
  const Locality locality = BACnetStackChannel::ReferenceLocality(reference, device_.GetDeviceInstance());
  const bool isLocal = locality == Locality::local;
  const Member member{{isLocal ? device_.GetDeviceInstance() : reference.GetDeviceIdentifier().GetInstance(),
                       reference.GetObjectIdentifier(), reference.GetPropertyIdentifier(),
                       reference.GetPropertyArrayIndex()}};
  if (locality == Locality::invalid) {
    Here().Error(
        "Channel fan-out: member objectType=[%u] objectInstance=[%u] has a device identifier that names no device - "
        "skipped",
        member.Type(), member.Instance());
    return Reliability::configurationError;
  }

  if (const auto* uncoerced = isLocal ? FindValueForChannel(member) : nullptr) return WriteLocally(member, *uncoerced);
  BACnetAbstractSyntaxType value;
  if (!Coerce(member, isLocal, value)) return Reliability::configurationError;
  return isLocal ? WriteLocally(member, value) : WriteRemotely(member, value);
}

// Another Channel takes a lighting command bare, and a colour as it came. Null for any other member or value.
const BACnetAbstractSyntaxType* FanOut::FindValueForChannel(const Member& member) const {
  if (!FindRole<BACnetStackChannel>(device_.FindState(member.object))) return nullptr;
  const Datatype datatype = GetValue().GetDatatypeAt(0);
  if (datatype == Datatype::lightingCommand) return &GetValue();
  return datatype == Datatype::xyColor || datatype == Datatype::colorCommand ? &written_ : nullptr;
}

bool FanOut::Coerce(const Member& member, bool isLocal, BACnetAbstractSyntaxType& value) const {
  BACnetPropertyProfile profile;
  const bool known =
      isLocal ? device_.GetPropertyDescriptor(member.object, member.property, profile)
              : BACnetDBPropertyProfile::GetPropertyProfile(member.object.GetObjectType(), member.property, profile);
  const Datatype datatype = known ? profile.datatype : Datatype::none;
  if (BACnetChannelValue::CoerceToDatatype(GetValue(), datatype, value)) return true;
  return Here().Error(
      "Channel fan-out: the value (datatype=[%u]) cannot be coerced to member objectType=[%u] objectInstance=[%u] "
      "propertyIdentifier=[%u] (datatype=[%u], Table 12-63) - not written",
      unsigned(GetValue().GetDatatypeAt(0)), member.Type(), member.Instance(), member.Property(), unsigned(datatype));
}

// Members in this device

Reliability FanOut::WriteLocally(const Member& member, const BACnetAbstractSyntaxType& value) {
  if (BACnetBusinessLogic::IsStackHeldProperty(device_, member.object, member.property)) {
    return WriteThroughEngine(member, value);
  }
  const bool relinquish = value.GetDatatypeAt(0) == Datatype::null;
  ErrorCode code = ErrorCode::other;
  if (HandToHost(member, *value.GetObjectAt(0), code)) {
    RecordWriteByObject(context_, member, priority_, relinquish);
    return Reliability::noFaultDetected;
  }
  // What is not commandable has nothing to relinquish.
  if (relinquish && (code == ErrorCode::invalidDataType ||
                     !BACnetBusinessLogic::IsPropertyCommandable(device_, member.object, member.property))) {
    return Reliability::noFaultDetected;
  }
  return BACnetStackSentConfirmedRequests::ErrorToResult(ErrorClass::property, code);
}

Reliability FanOut::WriteThroughEngine(const Member& member, const BACnetAbstractSyntaxType& value) {
  const BACnetValueSource source = AsValueSource(context_);
  BACnetStackErrorContainer error;
  const PropertyWrite write{member.property, member.arrayIndex, value, error, priority_, &source};
  // SetProperty passes the value on in turn when the member is a Channel.
  if (BACnetBusinessLogic::SetProperty(device_, context_.callbacks, member.object, write, {receivingLink_})) {
    return Reliability::noFaultDetected;
  }
  Here().Error(
      "Channel fan-out: failed to write member objectType=[%u] objectInstance=[%u] propertyIdentifier=[%u] at "
      "priority=[%u]",
      member.Type(), member.Instance(), member.Property(), priority_);
  if (error.GetKind() != OutcomeKind::error) return Reliability::processError;
  if (value.GetDatatypeAt(0) == Datatype::null && error.GetErrorCode() == ErrorCode::invalidDataType) {
    return Reliability::noFaultDetected;
  }
  return BACnetStackSentConfirmedRequests::ErrorToResult(error.GetErrorClass(), error.GetErrorCode());
}

// Without the engine's test for writability, which no host could pass for a property that is not writable by default.
bool FanOut::HandToHost(const Member& member, const BACnetObjectBase& value, ErrorCode& code) const {
  const Datatype datatype = value.GetDatatype();
  if (datatype == Datatype::null && !context_.callbacks.CallbackSetPropertyNull) {
    return Here().Error(
        "Channel fan-out: CallbackSetPropertyNull is not registered - the relinquish of member objectType=[%u] "
        "objectInstance=[%u] propertyIdentifier=[%u] at priority=[%u] is skipped",
        member.Type(), member.Instance(), member.Property(), priority_);
  }
  const auto* command = dynamic_cast<const BACnetLightingCommand*>(&value);
  const bool acceptable = command ? CanHandLightingCommandToHost(member, *command) : datatype <= Datatype::time;
  return acceptable && UseCallbackSetProperty({context_.callbacks, member, priority_}, datatype, &value, code);
}

bool FanOut::CanHandLightingCommandToHost(const Member& member, const BACnetLightingCommand& command) const {
  if (member.property != PropertyId::lightingCommand) {
    return Here().Error(
        "Channel fan-out: member objectType=[%u] objectInstance=[%u] propertyIdentifier=[%u] is not a Lighting_Command "
        "- the lighting command to it is skipped",
        member.Type(), member.Instance(), member.Property());
  }
  if (!command.IsValid() || !command.AreFieldsInRange()) {
    return Here().Error(
        "Channel fan-out: the lighting command to member objectType=[%u] objectInstance=[%u] is not valid - skipped",
        member.Type(), member.Instance());
  }
  if (context_.callbacks.CallbackSetPropertyLightingCommand) return true;
  return Here().Error(
      "Channel fan-out: CallbackSetPropertyLightingCommand is not registered - the lighting command to member "
      "objectType=[%u] objectInstance=[%u] is skipped",
      member.Type(), member.Instance());
}

// Members in other devices

Reliability FanOut::WriteRemotely(const Member& member, const BACnetAbstractSyntaxType& value) {
  if (!device_.GetInterface()) return Reliability::communicationFailure;
  if (value.GetAs<BACnetLightingCommand>()) return SendLightingCommand(member, value);
  const std::optional<double> number = ToExternalNumber(*value.GetObjectAt(0));
  if (!number) return Reliability::configurationError;
  const PendingWrite write{member, priority_, value.GetDatatypeAt(0), *number, progress_.GetCurrentWriteId()};
  return Await(member, SendExternalWriteProperty(device_, write, bindingWait_.has_value()));
}

Reliability FanOut::SendLightingCommand(const Member& member, const BACnetAbstractSyntaxType& value) {
  if (member.property != PropertyId::lightingCommand) {
    Here().Error(
        "Channel fan-out: remote member objectType=[%u] objectInstance=[%u] propertyIdentifier=[%u] is not a "
        "Lighting_Command - the lighting command to it is skipped",
        member.Type(), member.Instance(), member.Property());
    return Reliability::configurationError;
  }
  const PendingWrite write{.target = member,
                           .priority = priority_,
                           .datatype = Datatype::lightingCommand,
                           .writeId = progress_.GetCurrentWriteId(),
                           .lightingCommand = ToHostLightingCommand(*value.GetAs<BACnetLightingCommand>())};
  const ExternalWriteResult result = SendExternalLightingCommand(device_, write, value);
  const bool kept = result == ExternalWriteResult::unresolved && bindingWait_ &&
                    device_.GetAddressBindings().RememberPendingWrite(write);
  return Await(member, kept ? ExternalWriteResult::kept : result);
}

Reliability FanOut::Await(const Member& member, ExternalWriteResult result) {
  if (result == ExternalWriteResult::sent) {
    progress_.CountMemberWrite();
  } else if (result == ExternalWriteResult::kept) {
    progress_.CountWaitingRemoteWrite(static_cast<int64_t>(context_.callbacks.Now()), *bindingWait_);
    device_.GetAddressBindings().ProbeNow(member.deviceInstance);
  } else {
    return Reliability::communicationFailure;
  }
  return Reliability::noFaultDetected;
}

}  // namespace

bool IsChannelPresentValue(const PropertyAddress& written) {
  return written.object.GetObjectType() == ObjectType::channel && written.property == PropertyId::presentValue &&
         !written.arrayIndex;
}

void PropagateChannelPresentValue(const ObjectContext& channel, const BACnetAbstractSyntaxType& value, uint8_t priority,
                                  BACnetDataLink* receivingLink) {
  auto* state = channel.device.FindState<BACnetStackChannel>(channel.GetInstance());
  if (!state) return;
  if (state->GetWrite().IsFanOutRunning() || CountRunningFanOuts(channel.device) >= kMaxChainLength) {
    Here().Error(
        "Channel fan-out: Channel instance=[%u] is already passing this value on, or the chain is deeper than %u - not "
        "propagated again",
        channel.GetInstance(), kMaxChainLength);
    return;
  }
  if (channel.IsOutOfService() || value.GetSize() == 0 || state->ReferenceCount() == 0) return;
  FanOut(channel, *state, value, priority, receivingLink).Run();
}

bool RefuseChannelWriteInProgress(const BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                                  BACnetStackErrorContainer& error) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::RefuseChannelWriteInProgress">;
  if (property != PropertyId::presentValue) return false;
  const auto* channel = FindRole<BACnetStackChannel>(device.FindState(object));
  if (!channel || !channel->GetWrite().IsWriteInProgress()) return false;
  Here().Notice("Channel instance=[%u]: Present_Value write refused, Write_Status is IN_PROGRESS",
                object.GetInstance());
  error.SetError(ErrorClass::object, ErrorCode::busy);
  return true;
}

}  // namespace QVRBACnetStack
