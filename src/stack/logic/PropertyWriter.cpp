/*
 * Carries one property write through a fixed chain of steps until one of them ends it. Run calls
 * the steps in turn; a step that declines passes the write on, and the first that serves or fails
 * it decides the answer. What the whole chain declines goes to the host callbacks, and then to the
 * device's own store when the host neither takes it nor leaves an error to record. The steps share
 * the write's error container and unwrapped_, which, once filled, replaces the written value for
 * later steps that read it through GetValue.
 */
#include "stack/logic/PropertyWriter.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/EventReporting.h"
#include "stack/database/generated/CommandProperties.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BbmdProperties.h"
#include "stack/logic/HostProperties.h"
#include "stack/objects/StateRoles.h"
#include "stack/objects/life_safety/LifeSafetyOperations.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetLightingCommand.h"

namespace QVRBACnetStack {
namespace {

// Null when memory runs out.
std::unique_ptr<BACnetAbstractSyntaxType> CopyWithElement(const BACnetAbstractSyntaxType& array, uint32_t arrayIndex,
                                                          const BACnetObjectBase& element) {
  auto copy = TryMake<BACnetAbstractSyntaxType>();
  // Positions count from 0, array indexes from 1: with arrayIndex 3, positions 0 and 1 are cloned
  // from the array, position 2 from the element, and the rest from the array again. If the copy
  // could not be allocated, the loop is skipped and the null pointer is returned.
  for (size_t position = 0; copy && position < array.GetSize(); ++position) {
    const BACnetObjectBase& source = position + 1 == arrayIndex ? element : *array.GetObjectAt(position);
    // A failed insertion drops the partial copy, so a shortened array never reaches the caller.
    if (!copy->InsertObjectAndTakeControl(source.Clone())) return nullptr;
  }
  return copy;
}

// The object's own state is asked first, if it keeps value sources, and its answer is final.
// Otherwise the command history held for the object decides; with neither, the result is false.
bool ReplaceValueSource(const ObjectContext& context, uint8_t priority, const BACnetValueSource& writer,
                        const BACnetValueSource& source) {
  if (auto* keeper = FindRole<ValueSourceKeeper>(context.device.FindState(context.object))) {
    return keeper->WriteValueSource(priority, writer, source);
  }
  auto& histories = context.device.GetTables().commandHistories;
  const auto history = histories.find(context.object);
  return history != histories.end() && history->second.SetSlotValueSource(priority, writer, source);
}

// Of an object that reports events, when a write of the property can change it.
std::optional<EventState> FindEventState(const ObjectContext& context, PropertyId written) {
  if (!BACnetPropertyIdentifier::IsEventReportingProperty(written)) return std::nullopt;
  // An Event Enrollment without state in the device has no event state to compare.
  if (context.object.GetObjectType() == ObjectType::eventEnrollment && !context.device.FindState(context.object)) {
    return std::nullopt;
  }
  const BACnetStackAlarmAndEventObject* reporting = GetAlarmAndEventTarget(context.device, context.object);
  return reporting ? std::optional(reporting->GetEventState()) : std::nullopt;
}

}  // namespace

// Returns true only for a served write. Later steps build on earlier ones: CheckRanges sees a
// value whose datatype has been accepted, and the owners see one that has passed the checks.
bool PropertyWriter::Run() {
  // The order decides which error a write with several faults gets.
  static constexpr PropertyResult (PropertyWriter::*kSteps[])() = {
      &PropertyWriter::CheckShape,     &PropertyWriter::CheckWritable,   &PropertyWriter::UnwrapLightingCommand,
      &PropertyWriter::CheckDatatype,  &PropertyWriter::CheckObjectName, &PropertyWriter::CheckObjectIdentifier,
      &PropertyWriter::CheckPriority,  &PropertyWriter::CheckRanges,     &PropertyWriter::WriteGenerated,
      &PropertyWriter::WriteBbmdTable,
  };
  for (const auto step : kSteps) {
    const PropertyResult result = (this->*step)();
    if (!result.IsDeclined()) return result.IsServed();
  }
  return WriteToHostOrStore().IsServed();
}

// Clause 19.5.1.3: whoever commanded a slot may say afterwards for whom it acted.
PropertyResult PropertyWriter::WriteValueSource() {
  // Not one of kSteps: CheckWritable calls this when the profile does not make valueSource
  // writable. Without a named writer there is nobody to compare with the one that commanded the
  // slot.
  if (!write_.source) {
    return Error(Here(), ErrorClass::property, ErrorCode::writeAccessDenied,
                 "valueSource is written only by a writer that names its own value source");
  }
  const auto* source = write_.value.GetAs<BACnetValueSource>();
  if (!source) return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType, "valueSource is not valid");
  // A priority of 0 means that none was given. A write at priority 8 names the source of slot 8,
  // one at 0 that of slot kLowestCommandPriority.
  const uint8_t priority = write_.priority != 0 ? write_.priority : kLowestCommandPriority;
  if (!ReplaceValueSource(context_, priority, *write_.source, *source)) {
    return Error(Here(), ErrorClass::property, ErrorCode::writeAccessDenied,
                 "valueSource of priority [%u] is not taken: only the writer that commanded that slot names its "
                 "source, objectType=[%u], objectInstance=[%u]",
                 priority, static_cast<unsigned>(GetObjectType()), context_.GetInstance());
  }
  return PropertyResult::served;
}

bool PropertyWriter::IsLightingChannel() const {
  const auto* channel = FindRole<ChannelDatatypeKeeper>(context_.device.FindState(context_.object));
  return channel && channel->GetValueDatatype() == Datatype::lightingCommand;
}

// The host takes a lighting command bare, not inside the BACnetChannelValue in which it travels.
PropertyResult PropertyWriter::UnwrapLightingCommand() {
  // Runs before CheckDatatype, so that the datatype check already sees the bare command, which
  // FitsCommandableProperty accepts for a lighting channel.
  if (write_.property != PropertyId::presentValue || write_.arrayIndex || write_.value.GetSize() != 1 ||
      !context_.callbacks.CallbackSetPropertyLightingCommand || !IsLightingChannel()) {
    return PropertyResult::declined;
  }
  const auto* wrapped = write_.value.GetAs<BACnetChannelValue>();
  const auto* command = wrapped ? wrapped->GetArmAs<BACnetLightingCommand>() : nullptr;
  // A value that is no BACnetChannelValue, or that carries another arm, goes on as it was written,
  // and CheckDatatype judges it.
  if (!command) return PropertyResult::declined;

  std::unique_ptr<BACnetObjectBase> bare = command->Clone();
  if (!bare) {
    return Abort(Here(), AbortReason::outOfResources,
                 "Out of memory unwrapping the lighting command written to Channel instance=[%u]",
                 context_.GetInstance());
  }
  // The context tag belongs to the command's place inside the channel value, so the copy that
  // stands alone must not keep it.
  bare->SetContextTagNumber(kNoContextTag);
  // Success declines as well: from here on GetValue returns unwrapped_, and the following steps
  // check and write the bare command.
  if (unwrapped_.InsertObjectAndTakeControl(std::move(bare))) return PropertyResult::declined;
  return Abort(Here(), AbortReason::outOfResources,
               "Failed to unwrap the lighting command written to Channel instance=[%u]", context_.GetInstance());
}

PropertyResult PropertyWriter::WriteGenerated() {
  // Taken before the write, because afterwards the old state is gone. Initial values of an object
  // under creation are left out and update no subscriptions here.
  const auto eventState = origin_.creating ? std::nullopt : FindEventState(context_, write_.property);
  const PropertyResult result = context_.device.SetGeneratedPropertyValue(
      context_.object, context_.callbacks,
      {write_.property, write_.arrayIndex, GetValue(), write_.error, write_.priority, write_.source});
  if (result.IsServed() && eventState && eventState != FindEventState(context_, write_.property)) {
    BACnetBusinessLogic::UpdateEventStateCOVSubscriptions(context_);
  }
  // Recorded only after a served write, so a refused one leaves no activation behind.
  if (result.IsServed() && write_.property == PropertyId::bbmdAcceptFdRegistrations) {
    RecordBbmdActivationDataLink(context_.device, context_.object, write_.property, FindIpv4Link());
  }
  return result;
}

PropertyResult PropertyWriter::WriteBbmdTable() {
  // Without an IPv4 data link for this object the write goes on to the host or the store.
  const BACnetDataLinkIPv4* link = FindIpv4Link();
  if (!link) return PropertyResult::declined;
  const PropertyResult result =
      SetGeneratedBBMDPropertyValueToDataLink(*link, context_.device, context_.callbacks, context_.object, write_);
  if (result.IsServed()) RecordBbmdActivationDataLink(context_.device, context_.object, write_.property, link);
  return result;
}

const BACnetDataLinkIPv4* PropertyWriter::FindIpv4Link() const {
  return GetIPv4DataLinkForNetworkPort(context_.device, origin_.receivingLink, context_.object);
}

PropertyResult PropertyWriter::WriteToHostOrStore() {
  const HostWrite hostWrite{context_.callbacks, context_.AddressOf(write_.property, write_.arrayIndex),
                            write_.priority};
  ErrorCode code = ErrorCode::success;
  // There are three outcomes. A write that the host took is noted, one for which it left an error
  // code fails without trying the store, and one that it neither took nor explained is offered to
  // the store.
  if (SetValueUsingCallbacks(hostWrite, profile_, GetValue(), code)) {
    NoteHostWrite();
  } else if (RecordHostErrorCode(write_.error, code)) {
    return Here().site.Error("the host refused the write of propertyIdentifier=[%u], errorCode=[%u]",
                             static_cast<unsigned>(write_.property), static_cast<unsigned>(code));
  } else if (!Store()) {
    return PropertyResult::failed;
  }
  // Applies to a name taken by the host and to one put in the store alike. A name that the object
  // bears already was served by CheckObjectName and does not get here, so the revision stays.
  if (write_.property == PropertyId::objectName) context_.device.IncrementDatabaseRevision();
  AfterOutOfServiceWrite(context_, write_.property, GetValue());
  return PropertyResult::served;
}

void PropertyWriter::NoteHostWrite() {
  if (IsCommandable() && !write_.arrayIndex && !origin_.creating) {
    // NULL gives up a slot: NULL at priority 8 is recorded as a relinquish of slot 8, another
    // value as a command in it.
    const bool relinquish = GetValue().GetDatatypeAt(0) == Datatype::null;
    const BACnetTimeStamp time = GetCommandTime(context_, write_.source);
    RecordValueSource(context_.device, context_.object, write_.priority, relinquish, write_.source, &time);
  }
  // Stands apart from the test above, so it also applies while the object is being created.
  if (GetObjectType() == ObjectType::file && write_.property == PropertyId::fileSize) {
    MarkSCCertificateFileChanged(context_.device, context_.GetInstance());
  }
}

// The store takes only a property that it holds already, and never changes an array's size by index 0.
bool PropertyWriter::Store() {
  const BACnetAbstractSyntaxType* stored = context_.device.GetStoredDBValue(context_.object, write_.property);
  std::unique_ptr<BACnetAbstractSyntaxType> replacement;
  // With no index the whole value is replaced. With nothing stored the value is offered all the
  // same, and the refusal by SetStoredDBValue leads to the closing error.
  if (!stored || !write_.arrayIndex) {
    replacement = CloneOf(GetValue());
  } else if (*write_.arrayIndex == 0) {
    return Error(Here(), ErrorClass::property, ErrorCode::writeAccessDenied,
                 "the size of a stored array is not written through array index 0");
  } else if (*write_.arrayIndex > stored->GetSize()) {
    // With 4 stored elements, index 4 is replaced and index 5 is refused, so an indexed write
    // never makes the array grow.
    return Error(Here(), ErrorClass::property, ErrorCode::invalidArrayIndex,
                 "array index [%u] is beyond the [%zu] elements of the stored array", *write_.arrayIndex,
                 stored->GetSize());
  } else if (GetValue().GetSize() != 1) {
    return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType,
                 "an element of a stored array is written as one value, not [%zu]", GetValue().GetSize());
  } else {
    // Both elements exist at this point: the index lies within the stored array, and the value
    // holds exactly one object.
    replacement = CopyWithElement(*stored, *write_.arrayIndex, *GetValue().GetObjectAt(0));
  }
  if (context_.device.SetStoredDBValue(context_.object, write_.property, std::move(replacement))) return true;
  return Error(Here(), ErrorClass::property, ErrorCode::writeAccessDenied,
               "neither the host nor the stack keeps propertyIdentifier=[%u] of objectType=[%u], objectInstance=[%u]",
               static_cast<unsigned>(write_.property), static_cast<unsigned>(GetObjectType()), context_.GetInstance());
}

}  // namespace QVRBACnetStack
