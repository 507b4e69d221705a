#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

class BACnetObjectBase;

// A growable buffer of at most kMaxBufferLength octets, for encoded data whose final size is not known beforehand.
// Every failure, exhausted memory included, is logged and answers false.
class BACnetStackMemoryBuffer {
 public:
  BACnetStackMemoryBuffer() = default;
  BACnetStackMemoryBuffer(const BACnetStackMemoryBuffer& other) { *this = other; }
  BACnetStackMemoryBuffer(BACnetStackMemoryBuffer&& other) noexcept;
  // Takes the other's capacity too. When memory runs out, this buffer ends empty.
  BACnetStackMemoryBuffer& operator=(const BACnetStackMemoryBuffer& other);
  BACnetStackMemoryBuffer& operator=(BACnetStackMemoryBuffer&& other) noexcept;

  Octets GetOctets() const { return {data_.get(), length_}; }
  size_t GetLength() const { return length_; }
  size_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }

  // Frees the storage.
  void Clear();
  // Sets the capacity; octets beyond it are lost.
  bool Resize(size_t capacity);
  // Appends octets, which may be a part of this buffer.
  bool Insert(Octets octets, bool allowGrowth = true);
  // Appends a value's encoding.
  bool Insert(const BACnetObjectBase& value, bool allowGrowth = true);
  // Becomes `prefix` followed by the octets of `source`, which ends empty. Reuses its storage when there is room.
  bool AdoptAndPrepend(Octets prefix, BACnetStackMemoryBuffer& source);

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

}  // namespace QVRBACnetStack
