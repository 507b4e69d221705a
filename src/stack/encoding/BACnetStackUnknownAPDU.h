#pragma once

#include <vector>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetTag.h"

namespace QVRBACnetStack {

// One tagged value whose meaning the stack does not know, kept so that it encodes again as it arrived.
class BACnetStackUnknownAPDU final : public BACnetObjectBase {
 public:
  static constexpr size_t kMaxContentLength = 65000;

  BACnetStackUnknownAPDU() = default;
  // When memory runs out, the value ends empty and invalid.
  BACnetStackUnknownAPDU(const BACnetStackUnknownAPDU& other) : BACnetObjectBase(other) { *this = other; }
  BACnetStackUnknownAPDU& operator=(const BACnetStackUnknownAPDU& other);

  // Replaces the whole value, its tag included: call SetTag afterwards.
  bool SetBuffer(Octets content);
  bool SetTag(const BACnetTag& tag);
  Octets GetBuffer() const { return content_; }
  // Invalid when the value holds no tag.
  const BACnetTag& GetTag() const { return tag_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  Datatype GetDatatype() const override;
  size_t GetMinimumMemoryCount() const override { return content_.size(); }
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "UnknownAPDU"; }
  std::string GetValueString() const override;

 private:
  std::vector<uint8_t> content_;
  BACnetTag tag_;
};

}  // namespace QVRBACnetStack
