#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// NULL (clause 20.2.2): a tag without content. Alone among the primitives it is valid from construction.
class BACnetPrimitiveNULL : public Cloneable<BACnetPrimitiveNULL, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveNULL();

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const override { return 1; }
  bool IsEqual(const BACnetObjectBase& other) const override { return other.GetDatatype() == GetDatatype(); }
  std::string GetTypeName() const override { return "Null"; }
};

}  // namespace QVRBACnetStack
