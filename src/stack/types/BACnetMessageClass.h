#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// The class of a text message: a number or a name.
class BACnetMessageClass : public Constructed<BACnetMessageClass> {
 public:
  static const Schema kSchema;

  BACnetMessageClass() = default;
  // A name that memory cannot hold leaves the copy reset and invalid.
  BACnetMessageClass(const BACnetMessageClass& other) : Constructed() { *this = other; }
  BACnetMessageClass& operator=(const BACnetMessageClass& other);
  BACnetMessageClass(BACnetMessageClass&&) = default;
  BACnetMessageClass& operator=(BACnetMessageClass&&) = default;

  bool IsNumeric() const { return numeric_.IsValid(); }
  bool IsCharacter() const { return character_.IsValid(); }
  uint32_t GetNumeric() const { return numeric_.GetValue(); }
  const BACnetPrimitiveCharSTRING& GetCharacter() const { return character_; }

  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetPrimitiveUINT numeric_;
  BACnetPrimitiveCharSTRING character_;
};

}  // namespace QVRBACnetStack
