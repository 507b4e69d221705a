#include "stack/types/events/notification/AnyValueArms.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using CommandFailure = BACnetNotificationParametersCommandFailure;
using ChangeOfStatusFlags = BACnetNotificationParametersChangeOfStatusFlags;

constexpr uint8_t kPresentValueTag = 0;
constexpr uint8_t kReferencedFlagsTag = 1;

bool TakeValue(BACnetConstructed& arm, Owned<BACnetAbstractSyntaxType>& field,
               std::unique_ptr<BACnetAbstractSyntaxType>& value, const char* name, const LogSite& site = {}) {
  if (!ReleaseIfHeld(value, field.get())) {
    if (!value || !value->IsValid()) return site.Error("invalid %s", name);
    field = std::move(value);
  }
  arm.Revalidate();
  return true;
}

bool IsOutOfRange(const Owned<BACnetAbstractSyntaxType>& value) { return value && value->HasOutOfRangeDateOrTime(); }

}  // namespace

constinit const Schema CommandFailure::kSchema{
    .name = "BACnetNotificationParametersCommandFailure",
    .datatype = Datatype::notificationParametersCommandFailure,
    .typeName = "CommandFailure",
    .cloneFailed = "Out of memory when cloning %s",
    .fields =
        {
            Context<&CommandFailure::commandValue_>(0, "CommandValue")
                .LoggedAs("commandValue")
                .OnMissing("commandValue does not exist"),
            StatusFlagsRow<&CommandFailure::statusFlags_>(1),
            Context<&CommandFailure::feedbackValue_>(2, "FeedbackValue")
                .LoggedAs("feedbackValue")
                .OnMissing("feedbackValue does not exist"),
        },
};

bool CommandFailure::SetCommandValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>&& commandValue) {
  return TakeValue(*this, commandValue_, commandValue, "commandValue");
}

bool CommandFailure::SetStatusFlags(bool inAlarm, bool fault, bool overridden, bool outOfService) {
  return AssignStatusFlags(*this, statusFlags_, {inAlarm, fault, overridden, outOfService});
}

bool CommandFailure::SetFeedbackValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>&& feedbackValue) {
  return TakeValue(*this, feedbackValue_, feedbackValue, "feedbackValue");
}

// A copy made through the setters, each value cloned on its own, with the source's validity.
std::unique_ptr<BACnetObjectBase> CommandFailure::Clone() const {
  auto copy = TryMake<CommandFailure>();
  if (!copy) return Log().Error("Out of memory when cloning %s", kSchema.name);
  if (!commandValue_) return Log().Error("cannot clone %s with no commandValue set", kSchema.name);
  if (!copy->SetCommandValueAndTakeControl(CloneOf(*commandValue_)))
    return Log().Error("failed to set the cloned command value");
  if (!copy->SetStatusFlags(
          statusFlags_.GetBit(BACnetStatusFlags::inAlarm), statusFlags_.GetBit(BACnetStatusFlags::fault),
          statusFlags_.GetBit(BACnetStatusFlags::overridden), statusFlags_.GetBit(BACnetStatusFlags::outOfService))) {
    return Log().Error("failed to set the cloned status flags");
  }
  if (!feedbackValue_) return Log().Error("cannot clone %s with no feedbackValue set", kSchema.name);
  if (!copy->SetFeedbackValueAndTakeControl(CloneOf(*feedbackValue_)))
    return Log().Error("failed to set the cloned feedback value");
  copy->SetValid(IsValid());
  return copy;
}

bool CommandFailure::HasOutOfRangeDateOrTime() const {
  return IsOutOfRange(commandValue_) || IsOutOfRange(feedbackValue_);
}

constinit const Schema ChangeOfStatusFlags::kSchema{
    .name = "BACnetNotificationParametersChangeOfStatusFlags",
    .datatype = Datatype::notificationParametersChangeOfStatusFlags,
    .typeName = "ChangeOfStatusFlags",
    .cloneFailed = "Out of memory when cloning %s",
    .fields =
        {
            Check<&ChangeOfStatusFlags::CheckFirstTag>(),
            Context<&ChangeOfStatusFlags::presentValue_>(kPresentValueTag, "PresentValue")
                .LoggedAs("presentValue")
                .StrictlyOptional(),
            Context<&ChangeOfStatusFlags::referencedFlags_>(kReferencedFlagsTag, "ReferencedFlags")
                .LoggedAs("referencedFlags"),
        },
};

bool ChangeOfStatusFlags::SetPresentValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>&& presentValue) {
  return TakeValue(*this, presentValue_, presentValue, "presentValue");
}

bool ChangeOfStatusFlags::SetReferencedFlags(bool inAlarm, bool fault, bool overridden, bool outOfService) {
  return AssignStatusFlags(*this, referencedFlags_, {inAlarm, fault, overridden, outOfService}, "referencedFlags");
}

// A copy made through the setters, the present value cloned on its own, with the source's validity.
std::unique_ptr<BACnetObjectBase> ChangeOfStatusFlags::Clone() const {
  auto copy = TryMake<ChangeOfStatusFlags>();
  if (!copy) return Log().Error("Out of memory when cloning %s", kSchema.name);
  if (!referencedFlags_.IsValid()) return Log().Error("cannot clone %s with no referencedFlags set", kSchema.name);
  if (presentValue_ && !copy->SetPresentValueAndTakeControl(CloneOf(*presentValue_)))
    return Log().Error("failed to set the cloned present value");
  if (!copy->SetReferencedFlags(referencedFlags_.GetBit(BACnetStatusFlags::inAlarm),
                                referencedFlags_.GetBit(BACnetStatusFlags::fault),
                                referencedFlags_.GetBit(BACnetStatusFlags::overridden),
                                referencedFlags_.GetBit(BACnetStatusFlags::outOfService))) {
    return Log().Error("failed to set the cloned status flags");
  }
  copy->SetValid(IsValid());
  return copy;
}

bool ChangeOfStatusFlags::HasOutOfRangeDateOrTime() const { return IsOutOfRange(presentValue_); }

bool ChangeOfStatusFlags::CheckFirstTag(FieldReader& reader) {
  const FailureContext here(reader.GetError(), Log().InClass(typeid(*this), "Decode"));
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag) return RejectUnlessSet(here, RejectReason::invalidTag, "Failed to decode the context 0/1 opening tag");
  if (tag->IsContextTagWithNumber(kPresentValueTag) || tag->IsContextTagWithNumber(kReferencedFlagsTag)) return true;
  return Reject(here, RejectReason::invalidTag,
                "Invalid context tag, expected presentValue (0) or referencedFlags (1)");
}

}  // namespace QVRBACnetStack
