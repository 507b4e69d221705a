#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"

namespace QVRBACnetStack {

// The kinds of operation that are permitted: the standard ones as bits, others by name.
class BACnetAuthorizationScope : public Constructed<BACnetAuthorizationScope> {
 public:
  static const Schema kSchema;

  BACnetAuthorizationScope() = default;
  // Bits or names that memory cannot hold leave the copy reset and invalid.
  BACnetAuthorizationScope(const BACnetAuthorizationScope& other) : Constructed() { *this = other; }
  BACnetAuthorizationScope& operator=(const BACnetAuthorizationScope& other);
  BACnetAuthorizationScope(BACnetAuthorizationScope&&) = default;
  BACnetAuthorizationScope& operator=(BACnetAuthorizationScope&&) = default;

  // False, too, for a copy that lost its list for lack of memory.
  bool IsValid() const override { return BACnetConstructed::IsValid() && extended_.IsValid(); }

  const BACnetPrimitiveBitSTRING& GetStandard() const { return standard_; }
  const BACnetSequenceOf<BACnetPrimitiveCharSTRING>& GetExtended() const { return extended_; }

 private:
  bool CheckTrailingTag(FieldReader& reader) const;
  bool ReadExtended(FieldReader& reader);

  BACnetPrimitiveBitSTRING standard_;
  BACnetSequenceOf<BACnetPrimitiveCharSTRING> extended_;
};

}  // namespace QVRBACnetStack
