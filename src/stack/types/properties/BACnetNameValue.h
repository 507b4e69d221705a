#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"

namespace QVRBACnetStack {

// A name with at most one primitive value: of a date followed by a time, only the date belongs to the name.
class BACnetNameValue : public Constructed<BACnetNameValue> {
 public:
  static const Schema kSchema;

  BACnetNameValue() = default;
  // A name or a value that memory cannot hold leaves the copy reset and invalid.
  BACnetNameValue(const BACnetNameValue& other) : Constructed() { *this = other; }
  BACnetNameValue& operator=(const BACnetNameValue& other);
  BACnetNameValue(BACnetNameValue&&) = default;
  BACnetNameValue& operator=(BACnetNameValue&&) = default;

  const BACnetPrimitiveCharSTRING& GetName() const { return name_; }
  // Null when the name stands alone.
  const BACnetPrimitiveBase* GetValue() const { return value_.get(); }

 private:
  BACnetPrimitiveCharSTRING name_;
  Owned<BACnetPrimitiveBase> value_;
};

// A list of them, which may be empty.
class BACnetNameValueCollection : public Constructed<BACnetNameValueCollection> {
 public:
  static const Schema kSchema;

  const BACnetSequenceOf<BACnetNameValue>& GetMembers() const { return members_; }

  // A collection that was never filled encodes too, as an empty one.
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;

 private:
  BACnetSequenceOf<BACnetNameValue> members_;
};

}  // namespace QVRBACnetStack
