/*
 * Turns a sampled value into one arm of a choice whose tag numbers the derived class supplies
 * through GetTags. Each setter builds an object for its datatype and passes it to Store, which
 * makes it the current arm. SetSample picks the setter by datatype and keeps the sample whole when
 * none fits.
 */
#include "stack/types/logs/BACnetLoggedValue.h"

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/BACnetError.h"

namespace QVRBACnetStack {

bool BACnetLoggedValue::SetBooleanValue(bool value) {
  return Store(TagOf(Arm::boolean), TryMake<BACnetPrimitiveBOOL>(value), "booleanValue");
}

// TagOf adds the place of the arm to the derived class's booleanValue: real is 0 + 1 = 1 in
// BACnetSingleLogData and 1 + 1 = 2 in BACnetLogDatum.
bool BACnetLoggedValue::SetRealValue(float value) {
  return Store(TagOf(Arm::real), TryMake<BACnetPrimitiveREAL>(value), "realValue");
}

bool BACnetLoggedValue::SetEnumeratedValue(uint32_t value) {
  return Store(TagOf(Arm::enumerated), TryMake<BACnetPrimitiveENUM>(value), "enumeratedValue");
}

bool BACnetLoggedValue::SetUnsignedValue(uint32_t value) {
  return Store(TagOf(Arm::unsignedValue), TryMake<BACnetPrimitiveUINT>(value), "unsignedValue");
}

bool BACnetLoggedValue::SetIntegerValue(int32_t value) {
  return Store(TagOf(Arm::integer), TryMake<BACnetPrimitiveINT>(value), "integerValue");
}

bool BACnetLoggedValue::IsWithinBitLimit(const BACnetPrimitiveBitSTRING& bits) {
  return bits.IsValid() && bits.GetBitCount() <= kMaxBitCount;
}

bool BACnetLoggedValue::SetBitstringValue(const BACnetPrimitiveBitSTRING& bits) {
  if (IsWithinBitLimit(bits)) return Store(TagOf(Arm::bitstring), bits.Clone(), "bitstringValue");
  Reset();
  // This code serves several classes, so typeid puts the name of the derived one in the log.
  return Log().InClass(typeid(*this)).Error("the bitstring value is not valid");
}

bool BACnetLoggedValue::SetNullValue() { return Store(TagOf(Arm::null), TryMake<BACnetPrimitiveNULL>(), "nullValue"); }

bool BACnetLoggedValue::SetFailure(ErrorClass errorClass, ErrorCode errorCode) {
  return Store(TagOf(Arm::failure), TryMake<BACnetError>(errorClass, errorCode), "failure");
}

bool BACnetLoggedValue::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool { return GetArm() && BACnetChoice::GetElements(elements); });
}

// Reaches the pure virtual GetTags, so a constructor may call this only from the body of a derived
// class that defines it, not from this class.
void BACnetLoggedValue::SetSample(const BACnetAbstractSyntaxType& sample, const LogSite& site) {
  // The size is tested first, so GetObjectAt(0) is asked only when there is exactly one object. An
  // empty sample or one of several values becomes any-value.
  if (sample.GetSize() == 1 && SetPrimitive(*sample.GetObjectAt(0), site)) return;
  if (!Choose(GetTags().anyValue, sample.Clone())) site.Error("failed to set any value");
}

bool BACnetLoggedValue::Store(uint8_t tag, std::unique_ptr<BACnetObjectBase> arm, const char* armName,
                              const LogSite& site) {
  return Choose(tag, std::move(arm)) || site.InClass(typeid(*this)).Error("not enough memory to create %s", armName);
}

// Answers whether the value has an arm of its own, even if that arm then refuses it.
bool BACnetLoggedValue::SetPrimitive(const BACnetObjectBase& value, const LogSite& site) {
  const auto* primitive = dynamic_cast<const BACnetPrimitiveBase*>(&value);
  if (!primitive) return false;

  // Tried before the casts, so a primitive that gives its value this way is stored as unsigned.
  // Answering false for more than 4294967295 sends it to any-value: 5000000000 is kept whole
  // instead of being cut to 32 bits.
  if (uint64_t number = 0; primitive->GetValueAsUInt64(number)) {
    if (number > UINT32_MAX) return false;
    SetUnsignedValue(static_cast<uint32_t>(number));
  } else if (const auto* boolean = dynamic_cast<const BACnetPrimitiveBOOL*>(primitive)) {
    SetBooleanValue(boolean->GetValue());
  } else if (const auto* real = dynamic_cast<const BACnetPrimitiveREAL*>(primitive)) {
    SetRealValue(real->GetValue());
  } else if (const auto* enumerated = dynamic_cast<const BACnetPrimitiveENUM*>(primitive)) {
    SetEnumeratedValue(enumerated->GetValue());
  } else if (const auto* integer = dynamic_cast<const BACnetPrimitiveINT*>(primitive)) {
    SetIntegerValue(integer->GetValue());
  } else if (const auto* bits = dynamic_cast<const BACnetPrimitiveBitSTRING*>(primitive)) {
    // A string of 257 bits is logged and the function still answers true, so it does not end up as
    // any-value.
    if (bits->GetBitCount() > kMaxBitCount || !SetBitstringValue(*bits))
      site.Error("could not get the bitstring from the value");
  } else if (primitive->GetDatatype() == Datatype::null) {
    if (!primitive->IsValid() || !SetNullValue()) site.Error("could not extract a null value");
  } else {
    // No setter has run by now, so SetSample can still store the whole sample.
    return false;
  }
  return true;
}

}  // namespace QVRBACnetStack
