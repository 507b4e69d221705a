#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// What WriteGroup writes to one channel. Two layouts decode, of which the first is encoded:
//
//   wrapped: channel [0], the value between opening and closing tags [1], overriding-priority [2] OPTIONAL
//   bare:    channel [0], overriding-priority [1] OPTIONAL, the value
class BACnetGroupChannelValue : public Constructed<BACnetGroupChannelValue> {
 public:
  static const Schema kSchema;

  uint16_t GetChannel() const { return static_cast<uint16_t>(channel_.GetValue()); }
  // One primitive, or one constructed arm of a BACnetChannelValue, whose number is then the container's context tag
  // number. Never null in a valid entry.
  const BACnetAbstractSyntaxType* GetValue() const { return value_.get(); }
  std::optional<uint8_t> GetOverridingPriority() const { return ValueIfPresent(overridingPriority_); }

  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const override;

 private:
  static const Schema kValueAndPriority;

  bool IsOverridingPriorityInRange(BACnetStackErrorContainer& error) const;
  bool ReadEitherLayout(FieldReader& reader);
  bool ReadWrapped(FieldReader& reader);
  bool ReadBare(FieldReader& reader);
  bool WriteBare(FieldWriter& writer) const;

  BACnetPrimitiveUINT channel_;
  Owned<BACnetAbstractSyntaxType> value_;
  BACnetPrimitiveUINT overridingPriority_;
};

}  // namespace QVRBACnetStack
