#include "stack/types/events/notification/NewValueArms.h"

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using ChangeOfValue = BACnetNotificationParametersChangeOfValue;
using NewValue = BACnetNotificationParametersChangeOfValueNewValue;
using ChangeOfDiscreteValue = BACnetNotificationParametersChangeOfDiscreteValue;
using DiscreteNewValue = BACnetNotificationParametersChangeOfDiscreteValueNewValue;

constexpr uint8_t kDatetimeTag = 0;

bool IsDiscrete(Datatype datatype) {
  return datatype <= Datatype::objectIdentifier && datatype != Datatype::null && datatype != Datatype::real &&
         datatype != Datatype::doubleReal && datatype != Datatype::bitString;
}

}  // namespace

constinit const Schema NewValue::kSchema{
    .name = "BACnetNotificationParametersChangeOfValueNewValue",
    .datatype = Datatype::notificationParametersChangeOfValueNewValue,
    .typeName = "NewValue",
    .arms =
        {
            Context<&NewValue::changedBits>(0, "ChangedBits").LoggedAs("changed bits"),
            Context<&NewValue::changedValue>(1, "ChangedValue").LoggedAs("changed value (REAL)"),
        },
    .badTag = {"Failed to decode tag", UnlessSet(RejectReason::invalidTag)},
    .unknownArm = "invalid tag for %s",
    .noArm = "Invalid %s, must have changedBits or changedValue",
    .comparesEveryArm = true,
};

bool NewValue::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    if (FindChosenArm(kSchema, *this)) return PrimitiveChoice::GetElements(elements);
    return Log().Error("invalid %s, must either have ChangedBits or ChangedValue", kSchema.name);
  });
}

constinit const Schema ChangeOfValue::kSchema{
    .name = "BACnetNotificationParametersChangeOfValue",
    .datatype = Datatype::notificationParametersChangeOfValue,
    .typeName = "ChangeOfValue",
    .fields =
        {
            Context<&ChangeOfValue::newValue>(0, "NewValue").LoggedAs("newValue"),
            StatusFlagsRow<&ChangeOfValue::statusFlags>(1),
        },
};

constinit const Schema DiscreteNewValue::kSchema{
    .name = "BACnetNotificationParametersChangeOfDiscreteValueNewValue",
    .datatype = Datatype::notificationParametersChangeOfDiscreteValueNewValue,
    .typeName = "NewValue",
    .arms =
        {
            AnyPrimitiveArm("", "Failed to decode the primitive", "Failed to encode primitive")
                .OnNoMemory({"Not enough memory to create primitive", kRecordNothing})
                .OnCopyFailed("failed to clone the primitive when copying "
                              "BACnetNotificationParametersChangeOfDiscreteValueNewValue"),
            ContextArm<BACnetDateTime>(kDatetimeTag, "", "Failed to decode the datetime", "Failed to encode datetime"),
        },
    .badTag = {"Failed to decode the context 0 opening tag", kRecordNothing},
    .unknownArm = "invalid context",
    .noArm = "Invalid state",
    .unchosenIsUnequal = true,
};

bool DiscreteNewValue::SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase>&& primitive) {
  if (ReleaseIfHeld(primitive, GetArm())) return true;
  Reset();
  if (!primitive || !primitive->IsValid()) return Log().Error("newValue is either null or invalid");
  if (!IsDiscrete(primitive->GetDatatype())) {
    return Log().Error("newValue datatype=[%u] is not an arm of the change-of-discrete-value new-value CHOICE",
                       static_cast<unsigned>(primitive->GetDatatype()));
  }
  if (primitive->GetContextTagNumber() != kNoContextTag) {
    return Log().Error(
        "newValue is context-tagged [%d]; the change-of-discrete-value new-value CHOICE arms are application-tagged",
        primitive->GetContextTagNumber());
  }
  return Choose(kUntagged, std::move(primitive));
}

DiscreteNewValue& DiscreteNewValue::operator=(const DiscreteNewValue& other) {
  const OwnedValue::CopyOf copying(kSchema, &other);
  Constructed::operator=(other);
  return *this;
}

// A new value set through the setters, with the source's validity.
std::unique_ptr<BACnetObjectBase> DiscreteNewValue::Clone() const {
  auto copy = TryMake<DiscreteNewValue>();
  if (!copy) return Log().Error("Out of memory when cloning BACnetNotificationParametersChangeOfDiscreteValue");
  if (HasValidPrimitive()) {
    std::unique_ptr<BACnetPrimitiveBase> primitive = CloneOf(*GetPrimitive());
    if (!copy->SetPrimitiveAndTakeControl(std::move(primitive))) {
      return Log().Error("failed to set the cloned object as primitive");
    }
  } else if (const BACnetDateTime* datetime = GetDatetime(); datetime && datetime->IsValid()) {
    if (!copy->SetDatetime(datetime->GetDate(), datetime->GetTime())) {
      return Log().Error("failed to set the cloned object as datetime");
    }
  }
  copy->SetValid(IsValid());
  return copy;
}

bool DiscreteNewValue::SetDatetime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time) {
  if (date.IsValid() && time.IsValid() && Emplace<BACnetDateTime>(kDatetimeTag, date, time)) return true;
  Reset();
  return Log().Error("failed to set datetime ");
}

bool DiscreteNewValue::AreAllParametersValid() const {
  if (GetArm() && GetArm()->IsValid()) return true;
  return Log().Error("Both newValue as primitive and newValue as datetime are invalid and one must be valid");
}

size_t DiscreteNewValue::Decode(Octets input, BACnetStackErrorContainer& error) {
  BACnetTag tag;
  if (tag.Decode(input, /*logFaults=*/false) == 0 || tag.IsContextSpecific() ||
      IsDiscrete(Datatype{tag.GetTagNumber()})) {
    return BACnetChoice::Decode(input, error);
  }
  Reset();
  // Under this class's name also inside the arm's decoding, whose lines this file shares.
  return Reporter(kSchema, "Decode")
      .Refuse("application tag=[%u] is not an arm of the change-of-discrete-value new-value CHOICE",
              RejectReason::invalidTag, error, {tag.GetTagNumber()});
}

bool DiscreteNewValue::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool { return GetArm() && BACnetChoice::GetElements(elements); });
}

constinit const Schema ChangeOfDiscreteValue::kSchema{
    .name = "BACnetNotificationParametersChangeOfDiscreteValue",
    .datatype = Datatype::notificationParametersChangeOfDiscreteValue,
    .typeName = "ChangeOfDiscreteValue",
    .fields =
        {
            Context<&ChangeOfDiscreteValue::newValue>(0, "", "Failed to decode the newValue",
                                                      "Failed to encode newValue"),
            StatusFlagsRow<&ChangeOfDiscreteValue::statusFlags>(1),
        },
};

bool ChangeOfDiscreteValue::HasOutOfRangeDateOrTime() const {
  if (newValue.HasValidPrimitive()) return newValue.GetPrimitive()->HasOutOfRangeOctets();
  return newValue.GetDatetime() && newValue.GetDatetime()->IsOutOfRange();
}

}  // namespace QVRBACnetStack
