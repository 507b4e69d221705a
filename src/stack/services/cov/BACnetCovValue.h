#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// One changed value in a COV-multiple notification. A decoded value is held as its own tags describe it.
class BACnetCovValue : public Constructed<BACnetCovValue> {
 public:
  static const Schema kSchema;

  BACnetCovValue() = default;
  // Of `timeOfChange`, in seconds since 1970, the local time of day is kept. The offset is in minutes.
  BACnetCovValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                 std::optional<uint32_t> arrayIndex = {}, std::optional<int64_t> timeOfChange = {},
                 int32_t utcOffset = 0);

  // Refuses a null value, one that is not valid and an invalid time, and then changes nothing.
  bool SetCovValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                   std::optional<uint32_t> arrayIndex = {},
                   const std::optional<BACnetPrimitiveTIME>& timeOfChange = {});

  // Null also when there is no value.
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  // Counts the optional fields also when they are absent.
  size_t GetMinimumMemoryCount() const override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  Owned<BACnetAbstractSyntaxType> value_;
  BACnetPrimitiveTIME timeOfChange_;
};

}  // namespace QVRBACnetStack
