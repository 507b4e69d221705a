/*
 * Derives the command properties of an object from its priority array and keeps a record of who
 * commanded it. ReadCommandProperty routes each read to its builder. Present_Value is the first
 * slot that is not NULL, counted from the highest priority, and falls back to Relinquish_Default
 * when there is none. The slots come from the object's state or from the host. RecordValueSource
 * fills the command histories in the device's tables, and later reads of the history properties
 * are answered from there.
 */
#include "stack/database/generated/CommandProperties.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostProperties.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/StateRoles.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetLightingCommand.h"

namespace QVRBACnetStack {
namespace {

// Command priorities start at 1, so 0 is free to mean that no slot holds a command.
constexpr uint8_t kNoPriority = 0;
// The list serves twice: it routes reads to the history, and it decides in RecordValueSource
// whether a command is worth recording.
constexpr PropertyId kHistoryProperties[] = {PropertyId::commandTimeArray, PropertyId::lastCommandTime,
                                             PropertyId::valueSource, PropertyId::valueSourceArray};

bool IsChannel(BACnetObjectIdentifier object) { return object.GetObjectType() == ObjectType::channel; }

bool IsCommandable(const BACnetDBDevice& device, BACnetObjectIdentifier object) {
  return BACnetBusinessLogic::IsPropertyCommandable(device, object, PropertyId::presentValue);
}

// A slot whose value exists but does not fit is reported differently from one that could not be
// read at all.
PropertyResult RefuseUnreadableSlot(const PropertyRead& read, bool outOfRange) {
  return read.Refuse(outOfRange ? ErrorCode::valueOutOfRange : ErrorCode::valueNotInitialized);
}

PropertyResult BuildPriorityArray(const ObjectContext& context, const PropertyRead& read) {
  // A missing index compares as smaller than any number, so a read of the whole array passes, and
  // so does index 0. Index 17 is refused.
  if (read.arrayIndex > kLowestCommandPriority) return read.Refuse(ErrorCode::invalidArrayIndex);
  bool outOfRange = false;
  if (BACnetBusinessLogic::GetPriorityArray(context.device, context.object, read.arrayIndex, context.callbacks,
                                            read.value, outOfRange)) {
    return PropertyResult::served;
  }
  return RefuseUnreadableSlot(read, outOfRange);
}

}  // namespace

// The first slot that is not NULL, or kNoPriority. Nothing when the host does not say.
static std::optional<uint8_t> FindCurrentPriority(const ObjectContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildCurrentCommandPriority">;
  // A state that keeps the priority array knows the answer itself, so the host is asked just for
  // objects without such a state.
  if (const auto* keeper = FindRole<PriorityArrayKeeper>(context.device.FindState(context.object))) {
    return keeper->GetActivePriority();
  }
  const auto& askIsNull = context.callbacks.CallbackGetPropertyBool;
  if (!askIsNull) {
    Here().Error("missing necessary callback to get the current command priority");
    return std::nullopt;
  }
  // The search stops at the first slot that is not NULL. If slots 1 to 7 are NULL and slot 8 is
  // not, the result is 8, and slots 9 to 16 are not asked for.
  for (uint8_t priority = kHighestCommandPriority; priority <= kLowestCommandPriority; ++priority) {
    bool isNull = false;
    ErrorCode ignored = ErrorCode::success;
    // One unanswered slot ends the search, since a lower priority must not be reported while a
    // higher one is unknown.
    if (!askIsNull(context.AddressOf(PropertyId::priorityArray, priority), isNull, ignored)) {
      Here().Error("failed to get the isNull array for the priorityArray");
      return std::nullopt;
    }
    if (!isNull) return priority;
  }
  return kNoPriority;
}

// Three outcomes are kept apart: an unknown priority is declined, no command at all reads as NULL,
// and a command at priority 8 reads as the unsigned number 8.
static PropertyResult BuildCurrentCommandPriority(const ObjectContext& context, const PropertyRead& read) {
  const std::optional<uint8_t> priority = FindCurrentPriority(context);
  if (!priority) return PropertyResult::declined;
  return priority == kNoPriority ? read.Answer<BACnetPrimitiveNULL>() : read.Answer<BACnetPrimitiveUINT>(*priority);
}

static PropertyResult BuildCommandHistoryProperty(const ObjectContext& context, const PropertyRead& read) {
  // RecordValueSource leaves out channels and objects that are not commandable too. The two
  // conditions belong together: a history that is recorded but declined here would not be read
  // from this table.
  if (FindRole<PriorityArrayKeeper>(context.device.FindState(context.object)) || IsChannel(context.object) ||
      !IsCommandable(context.device, context.object)) {
    return PropertyResult::declined;
  }
  // These two properties describe the command in force and need its priority. The two arrays do
  // not, which spares the host up to 16 questions. If the host does not say, the read goes on with
  // kNoPriority.
  const bool ofCurrentCommand =
      read.property == PropertyId::lastCommandTime || read.property == PropertyId::valueSource;
  const uint8_t priority = ofCurrentCommand ? FindCurrentPriority(context).value_or(kNoPriority) : kNoPriority;

  const auto& histories = context.device.GetTables().commandHistories;
  const auto history = histories.find(context.object);
  // An object with no recorded command is answered from an empty history. Using find keeps a mere
  // read from adding an entry to the table.
  if (history == histories.end()) return BACnetStackObjectHelpers::GetCommandHistoryProperty(read, {}, priority);
  return BACnetStackObjectHelpers::GetCommandHistoryProperty(read, history->second, priority);
}

// Declined when every one of the slots is NULL.
static PropertyResult AnswerFirstCommand(const BACnetAbstractSyntaxType& slots, const PropertyRead& read) {
  // The slots lie in order of priority, so the first one that is not NULL is the command in force.
  // It is copied because the slots belong to the caller.
  for (size_t position = 0; position < slots.GetSize(); ++position) {
    const auto* command = slots.GetAs<BACnetObjectBase>(position);
    if (command && command->GetDatatype() != Datatype::null) return read.AnswerCopyOf(*command);
  }
  return PropertyResult::declined;
}

// A faulty slot below the command in force does not spoil Present_Value.
static PropertyResult BuildCommandablePresentValueSlotBySlot(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildCommandablePresentValueSlotBySlot">;
  for (uint32_t priority = kHighestCommandPriority; priority <= kLowestCommandPriority; ++priority) {
    BACnetAbstractSyntaxType slot;
    bool outOfRange = false;
    if (!BACnetBusinessLogic::GetPriorityArray(context.device, context.object, priority, context.callbacks, slot,
                                               outOfRange)) {
      Here().Error("failed to get priority array slot [%u]", priority);
      // A fault met before any command ends the read, as the slot might have held the command in
      // force. With a command at 5 and a faulty slot 9, the loop returns at 5 and never gets here;
      // with the two swapped, it does.
      return RefuseUnreadableSlot(read, outOfRange);
    }
    if (const PropertyResult result = AnswerFirstCommand(slot, read); !result.IsDeclined()) return result;
  }
  return PropertyResult::declined;
}

// The whole array is read in one go first. A value out of range falls back to reading slot by
// slot, because the fault may lie below the command in force; other failures are final. Declined
// means that the slots are all NULL.
static PropertyResult BuildCommandInForce(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildCommandablePresentValue">;
  BACnetAbstractSyntaxType slots;
  bool outOfRange = false;
  if (BACnetBusinessLogic::GetPriorityArray(context.device, context.object, std::nullopt, context.callbacks, slots,
                                            outOfRange)) {
    return AnswerFirstCommand(slots, read);
  }
  if (outOfRange) return BuildCommandablePresentValueSlotBySlot(context, read);
  return Error({read.error, Here()}, ErrorClass::property, ErrorCode::valueNotInitialized,
               "failed to get the priority array");
}

static PropertyResult WrapLightingCommand(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildCommandablePresentValue">;
  const auto* command = read.value.GetAs<BACnetLightingCommand>();
  auto wrapped = TryMake<BACnetChannelValue>();
  if (!command || !wrapped || !wrapped->SetLightingCommand(*command)) {
    return Abort({read.error, Here()}, AbortReason::outOfResources,
                 "The host's Present_Value for Channel [%u] could not be built as a lighting command",
                 context.GetInstance());
  }
  // The command points into read.value, so the container may be emptied only after the command has
  // been set in the wrapper. Emptying it also leaves the wrapped value as the sole answer.
  read.value.Reset();
  return read.AnswerWith(std::move(wrapped));
}

// The host keeps no priority array of lighting commands or of object identifiers, but only the last one.
static PropertyResult BuildHostChannelValue(const ObjectContext& context, const PropertyRead& read, Datatype datatype) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildCommandablePresentValue">;
  BACnetPropertyProfile profile;
  // The profile comes from the constant table, not from the read, so the host is asked by the
  // table's description of a channel's Present_Value.
  if (!BACnetDBPropertyProfile::GetPropertyProfile(ObjectType::channel, PropertyId::presentValue, profile)) {
    return Abort(read.error, AbortReason::other);
  }
  const bool isCommand = datatype == Datatype::lightingCommand;
  HostRefusal refusal;
  if (GetValueUsingCallbacks(context, read.property, std::nullopt, profile, read.value, refusal)) {
    // A lighting command has to be wrapped as a channel value first, while an object identifier is
    // served just as the host gave it.
    return isCommand ? WrapLightingCommand(context, read) : PropertyResult::served;
  }
  if (RecordHostErrorCode(read.error, refusal.code)) return PropertyResult::failed;

  const bool hasCallback = isCommand ? bool(context.callbacks.CallbackGetPropertyLightingCommand)
                                     : bool(context.callbacks.CallbackGetPropertyObjectIdentifier);
  // A host that has no callback or that refused has no last command to show, which reads as NULL.
  // What remains is a value that was given but could not be built, and that is an error.
  if (!hasCallback || refusal.refused) return read.Answer<BACnetPrimitiveNULL>();
  return Error({read.error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
               "The host's Present_Value for Channel [%u] could not be built", context.GetInstance());
}

static PropertyResult BuildCommandablePresentValue(const ObjectContext& context, const PropertyRead& read) {
  // The datatype is checked before the priority array, because for these two datatypes the value
  // does not come from the slots.
  if (const auto* channel = FindRole<ChannelDatatypeKeeper>(context.device.FindState(context.object))) {
    const Datatype datatype = channel->GetValueDatatype();
    if (datatype == Datatype::lightingCommand || datatype == Datatype::objectIdentifier) {
      return BuildHostChannelValue(context, read, datatype);
    }
  }
  if (const PropertyResult result = BuildCommandInForce(context, read); !result.IsDeclined()) return result;
  // A channel does not fall back to Relinquish_Default. With its slots all NULL its Present_Value
  // is NULL.
  if (IsChannel(context.object)) return read.Answer<BACnetPrimitiveNULL>();

  // The nested read shares the value and error of the outer one, so its outcome becomes the answer
  // for Present_Value without any copying.
  const PropertyRead relinquishDefault{PropertyId::relinquishDefault, std::nullopt, read.value, read.error};
  return PropertyResult::From(
      BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.object, relinquishDefault),
      read.error);
}

// A builder's result is returned as it is, so a declined history property does not go on to the
// Present_Value branch.
PropertyResult ReadCommandProperty(const ObjectContext& context, const PropertyRead& read) {
  if (read.property == PropertyId::priorityArray) return BuildPriorityArray(context, read);
  if (read.property == PropertyId::currentCommandPriority) return BuildCurrentCommandPriority(context, read);
  if (std::ranges::count(kHistoryProperties, read.property)) return BuildCommandHistoryProperty(context, read);
  if (BACnetBusinessLogic::IsPropertyCommandable(context.device, context.object, read.property)) {
    return BuildCommandablePresentValue(context, read);
  }
  return PropertyResult::declined;
}

bool RecordValueSource(BACnetDBDevice& device, BACnetObjectIdentifier object, uint8_t priority, bool relinquish,
                       const BACnetValueSource* source, const BACnetTimeStamp* time) {
  const auto isEnabled = [&](PropertyId property) { return device.IsPropertyEnabled(object, property); };
  // Nothing is recorded unless at least one history property is enabled, so objects that cannot
  // show a history take up no room in the table.
  if (!IsCommandPriority(priority) || IsChannel(object) || !IsCommandable(device, object) ||
      std::ranges::none_of(kHistoryProperties, isEnabled)) {
    return false;
  }
  BACnetStackCommandHistory* history = nullptr;
  // The first command for an object creates its entry, which can run out of memory. The command
  // then goes unrecorded and the result is false.
  if (!TryAllocate([&] { history = &device.GetTables().commandHistories[object]; })) return false;
  return relinquish ? history->RecordSlotRelinquish(priority, source, time)
                    : history->RecordSlotValue(priority, source, time);
}

void RecordWriteByObject(const ObjectContext& writer, const PropertyAddress& target, uint8_t priority,
                         bool relinquish) {
  // A command is a write of the whole Present_Value; writes to other properties or to a single
  // element leave no trace in the history.
  if (target.property != PropertyId::presentValue || target.arrayIndex) return;
  const BACnetValueSource source = AsValueSource(writer);
  const BACnetTimeStamp time = GetCommandTime(writer, &source);
  // The result is dropped, since failing to note the source does not undo the write.
  RecordValueSource(writer.device, target.object, priority, relinquish, &source, &time);
}

// The source names the device as well as the object, although the writer belongs to this same
// device.
BACnetValueSource AsValueSource(const ObjectContext& writer) {
  BACnetValueSource source;
  source.SetObject({writer.GetDeviceInstance(), writer.object.GetObjectType(), writer.GetInstance()});
  return source;
}

BACnetTimeStamp GetCommandTime(const ObjectContext& context, const BACnetValueSource* source) {
  const std::optional<BACnetDateTime> now = source ? context.GetLocalDateTime() : std::nullopt;
  return now ? BACnetTimeStamp(now->GetDate(), now->GetTime()) : BACnetTimeStamp();
}

}  // namespace QVRBACnetStack
