#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT64.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/properties/NamesProperty.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// What a range counts from. The numbers are those of its tags; without a range the whole list is read.
enum class RangeType : uint8_t { byPosition = 3, bySequenceNumber = 6, byTime = 7, none = 255 };

// Reads a part of a list or of a log buffer (clause 15.8).
class BACnetReadRangeRequest final : public ConfirmedRequest<BACnetReadRangeRequest, ConfirmedService::readRange,
                                                             NamesProperty<BACnetConfirmedServiceRequest>> {
 public:
  static const Schema kSchema;

  RangeType GetRangeType() const { return rangeType_; }
  // The position or the sequence number.
  uint64_t GetReferenceIndex() const { return referenceIndex_.GetValue(); }
  // Never a pattern.
  const BACnetDateTime& GetReferenceTime() const { return referenceTime_; }
  // Negative for the items before the reference; never 0 in a range.
  int16_t GetCount() const { return static_cast<int16_t>(count_.GetValue()); }

  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  static const Schema kRange;

  const BACnetObjectBase& GetReference() const;
  bool ReadRange(FieldReader& reader);
  bool ReadReferenceIndex(FieldReader& reader);
  bool ReadReferenceTime(FieldReader& reader);
  bool ReadCount(FieldReader& reader);
  bool WriteRange(FieldWriter& writer) const;

  RangeType rangeType_ = RangeType::none;
  BACnetPrimitiveUINT64 referenceIndex_;
  BACnetDateTime referenceTime_;
  BACnetPrimitiveINT count_;
};

}  // namespace QVRBACnetStack
