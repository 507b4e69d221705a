#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using ChangeOfReliability = BACnetNotificationParametersChangeOfReliability;
using Arm = NotificationArm<ChangeOfReliability, EventType::changeOfReliability>;

constexpr TrailingListTexts kListTexts{
    .noOpeningTag = "Failed to decode opening tag for propertyValues",
    .noClosingTag = "Failed to decode closing tag for propertyValues",
    .noMemoryForItem = "out of memory when decoding sequence of BACnetPropertyValues",
    .itemNotDecoded = "failed to decode a propertyValue",
    .itemNotStored = {"failed to insert a decoded propertyValue into the change-of-reliability notification parameters",
                      RejectReason::parameterOutOfRange},
};

}  // namespace

constinit const Schema ChangeOfReliability::kSchema{
    .name = "BACnetNotificationParametersChangeOfReliability",
    .datatype = Datatype::notificationParametersChangeOfReliability,
    .typeName = "ChangeOfReliability",
    .copiedBy = "operator =",
    .clonesIncompletely = true,
    .fields =
        {
            Context<&ChangeOfReliability::reliability_>(0, "")
                .LoggedAs("reliability")
                .AtMost(UINT16_MAX, "reliability [%u] is above 65535"),
            StatusFlagsRow<&ChangeOfReliability::statusFlags_>(1),
            Context<&ChangeOfReliability::propertyValues_>(kTrailingListTag, "PropertyValue")
                .RenderItems()
                .DecodedBy<&ChangeOfReliability::ReadPropertyValues>()
                .EncodedBy<&ChangeOfReliability::WritePropertyValues>(),
        },
};

ChangeOfReliability::BACnetNotificationParametersChangeOfReliability(Reliability reliability, bool inAlarm, bool fault,
                                                                     bool overridden, bool outOfService) {
  if (SetReliability(reliability) && !SetStatusFlags(inAlarm, fault, overridden, outOfService)) {
    Log().Error("failed to set the status flags when creating BACnetNotificationParametersChangeOfReliability");
  }
}

ChangeOfReliability::BACnetNotificationParametersChangeOfReliability(const ChangeOfReliability& other)
    : Arm(other), reliability_(other.reliability_) {
  CopyMembers(other);
}

ChangeOfReliability& ChangeOfReliability::operator=(const ChangeOfReliability& other) {
  if (this == &other) return *this;
  Arm::operator=(other);
  reliability_ = other.reliability_;
  propertyValues_.Reset();
  CopyMembers(other);
  return *this;
}

void ChangeOfReliability::CopyMembers(const ChangeOfReliability& other) {
  // The status flags' bits have storage of their own, which memory may not hold: the copy then ends empty.
  if (!TryAllocate([&] { statusFlags_ = other.statusFlags_; })) {
    Reset();
    Log().Named("QVRBACnetStack::BACnetNotificationParametersChangeOfReliability::operator =").Error("Out of memory");
    return;
  }
  constexpr const char* kNotCopied = "failed to copy a propertyValue during change-of-reliability assignment";
  if (!CopyItems(other.propertyValues_, propertyValues_, kSchema, {kNotCopied, kNotCopied})) Reset();
}

bool ChangeOfReliability::SetReliability(Reliability reliability) {
  if (reliability > Reliability{UINT16_MAX}) return Log().Error("failed to set the reliability");
  reliability_.SetValue(reliability);
  Revalidate();
  return true;
}

bool ChangeOfReliability::SetStatusFlags(bool inAlarm, bool fault, bool overridden, bool outOfService) {
  return AssignStatusFlags(*this, statusFlags_, {inAlarm, fault, overridden, outOfService});
}

bool ChangeOfReliability::InsertPropertyValueAndTakeControl(std::unique_ptr<BACnetPropertyValue> propertyValue) {
  if (!propertyValue) return Log().Error("no propertyValue to insert");
  if (!propertyValue->IsValid())
    return Log().Error("invalid propertyValue for the change-of-reliability notification parameters");
  if (!propertyValues_.InsertObjectAndTakeControl(std::move(propertyValue))) return false;
  Revalidate();
  return true;
}

bool ChangeOfReliability::ClearPropertyValues() {
  propertyValues_.Reset();
  return Revalidate();
}

bool ChangeOfReliability::HasOutOfRangeDateOrTime() const {
  return std::any_of(propertyValues_.begin(), propertyValues_.end(), [](const BACnetPropertyValue& propertyValue) {
    return propertyValue.GetValue() && propertyValue.GetValue()->HasOutOfRangeDateOrTime();
  });
}

bool ChangeOfReliability::ReadPropertyValues(FieldReader& reader) {
  return ReadTrailingList(propertyValues_, reader, kSchema, kListTexts);
}

bool ChangeOfReliability::WritePropertyValues(FieldWriter& writer) const {
  return WriteTrailingList(propertyValues_, writer, kSchema, "Failed to encode propertyValues");
}

}  // namespace QVRBACnetStack
