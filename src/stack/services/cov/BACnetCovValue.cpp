#include "stack/services/cov/BACnetCovValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kValueTag = 2;
constexpr const char* kValueName = "PropertyValue";

std::optional<BACnetPrimitiveTIME> LocalTimeOfDay(std::optional<int64_t> timeValue, int32_t utcOffset) {
  if (!timeValue) return std::nullopt;
  const BACnetPrimitiveTIME time = BACnetDateTime(*timeValue, utcOffset).GetTime();
  return BACnetPrimitiveTIME(time.GetHour(), time.GetMinute(), time.GetSecond(), 0);
}

}  // namespace

// SEQUENCE { property-identifier [0] BACnetPropertyIdentifier, property-array-index [1] Unsigned OPTIONAL,
//     property-value [2] ABSTRACT-SYNTAX.&Type, time-of-change [3] Time OPTIONAL }
constinit const Schema BACnetCovValue::kSchema{
    .name = "BACnetCovValue",
    .datatype = Datatype::covValue,
    .fields = {
        Context<&BACnetCovValue::propertyIdentifier_>(0, "", "Failed to decode propertyIdentifier",
                                                      "Failed to encode the propertyIdentifier"),
        Context<&BACnetCovValue::propertyArrayIndex_>(1, "PropertyArrayIndex",
                                                      "propertyArrayIndex is present but malformed",
                                                      "Failed to encode the propertyArrayIndex")
            .Optional(),
        Context<&BACnetCovValue::value_>(kValueTag, kValueName, "Failed to decode propertyValue",
                                         "Failed to encode the propertyValue")
            .OnNoMemory("Failed to create BACnetAbstractSyntaxType when decoding BACnetPropertyValue, out of memory")
            .OnMissing("Value does not exist"),
        Context<&BACnetCovValue::timeOfChange_>(3, "TimeOfChange", "timeOfChange is present but malformed",
                                                "Failed to encode the timeOfChange")
            .Optional(),
    }};

BACnetCovValue::BACnetCovValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                               std::optional<uint32_t> arrayIndex, std::optional<int64_t> timeOfChange,
                               int32_t utcOffset) {
  if (!SetCovValue(property, std::move(value), arrayIndex, LocalTimeOfDay(timeOfChange, utcOffset))) {
    Log().Error("Failed to set the cov value");
  }
}

bool BACnetCovValue::SetCovValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                                 std::optional<uint32_t> arrayIndex,
                                 const std::optional<BACnetPrimitiveTIME>& timeOfChange) {
  // The value it holds already stays held, also when the call fails.
  const bool isHeld = ReleaseIfHeld(value, value_.get());
  if (!isHeld && !value) return Log().Error("Invalid parameters - propertyValue is NULL");
  // A value that is not valid, as one whose storage memory could not hold, would keep the notification from encoding.
  if (!isHeld && !value->IsValid()) return Log().Error("Invalid parameters - propertyValue is not valid");
  if (timeOfChange && !timeOfChange->IsValid()) return Log().Error("Failed to set the timeOfChange");
  propertyIdentifier_.SetValue(property);
  SetOrReset(propertyArrayIndex_, arrayIndex);
  if (!isHeld) value_ = std::move(value);
  timeOfChange_ = timeOfChange.value_or(BACnetPrimitiveTIME());
  return MarkValid();
}

std::unique_ptr<BACnetObjectBase> BACnetCovValue::Clone() const {
  auto copy = TryMake<BACnetCovValue>();
  if (!copy) return Log().Error("Out of memory when cloning BACnetCovValue");
  if (!value_) return Log().Error("Cannot clone a BACnetCovValue with no property value");
  std::optional<uint32_t> arrayIndex;
  if (propertyArrayIndex_.IsValid()) arrayIndex = propertyArrayIndex_.GetValue();
  if (!copy->SetCovValue(PropertyId{propertyIdentifier_.GetValue()}, CloneOf(*value_), arrayIndex)) {
    return Log().Error("Failed to set the cov value of the cloned object");
  }
  copy->timeOfChange_ = timeOfChange_;
  // A container that ran out of memory while it copied its values is left empty and invalid.
  copy->SetValid(IsValid() && (copy->value_->IsValid() || !value_->IsValid()));
  return copy;
}

size_t BACnetCovValue::GetMinimumMemoryCount() const {
  const auto ifAbsent = [](const BACnetObjectBase& field) {
    return field.IsValid() ? 0 : field.GetMinimumMemoryCount();
  };
  return BACnetConstructed::GetMinimumMemoryCount() + ifAbsent(propertyArrayIndex_) + ifAbsent(timeOfChange_);
}

bool BACnetCovValue::GetElements(RenderElementList& elements) const {
  static const BACnetAbstractSyntaxType kNothing;
  return RenderedParts([&]() -> bool {
    return BACnetConstructed::GetElements(elements) && (value_ || elements.AddElement(kNothing, kValueName, kValueTag));
  });
}

}  // namespace QVRBACnetStack
