/*
 * Keeps encoded octets in one zero-filled heap block, with a length that never exceeds the
 * capacity. Both forms of Insert end in the raw-octet one, which grows the block through Resize,
 * except that an encoded object's storage is taken over whole when this buffer has none. An object
 * is first encoded into a temporary buffer, so a failed encoding leaves the octets already held as
 * they were. AdoptAndPrepend puts a header in front of a finished body, shifting the body inside
 * its own block when that has room.
 */
#include "stack/encoding/BACnetStackMemoryBuffer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

// The first attempt at encoding a value gets this much room at least, and each further one this much more again.
constexpr size_t kEncodingRoomStep = 64;

// The nothrow form answers null instead of throwing, so callers must test the result. The trailing
// parentheses zero the octets.
std::unique_ptr<uint8_t[]> AllocateZeroed(size_t size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

// std::less orders pointers into unrelated blocks, which the built-in < does not promise. With no
// storage and size 0 the answer is false.
bool LiesWithin(const uint8_t* octet, const uint8_t* storage, size_t size) {
  return !std::less<>()(octet, storage) && std::less<>()(octet, storage + size);
}

}  // namespace

BACnetStackMemoryBuffer::BACnetStackMemoryBuffer(BACnetStackMemoryBuffer&& other) noexcept { *this = std::move(other); }

BACnetStackMemoryBuffer& BACnetStackMemoryBuffer::operator=(const BACnetStackMemoryBuffer& other) {
  if (this == &other) return *this;
  // The old block is freed before the new one is requested, so a failed Resize leaves this buffer
  // empty rather than with its former octets.
  Clear();
  if (Resize(other.capacity_)) Insert(other.GetOctets(), /*allowGrowth=*/false);
  return *this;
}

BACnetStackMemoryBuffer& BACnetStackMemoryBuffer::operator=(BACnetStackMemoryBuffer&& other) noexcept {
  data_ = std::move(other.data_);
  // The source's counts drop to 0 along with its storage; otherwise it would claim a capacity over
  // a null pointer.
  length_ = std::exchange(other.length_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

void BACnetStackMemoryBuffer::Clear() { *this = BACnetStackMemoryBuffer(); }

bool BACnetStackMemoryBuffer::Resize(size_t capacity) {
  if (capacity == 0) {
    Clear();
    return true;
  }
  if (capacity > kMaxBufferLength) {
    return Log().Error("Cannot grow buffer to %zu bytes (exceeds uint16_t capacity)", capacity);
  }
  auto storage = AllocateZeroed(capacity);
  if (!storage) return Log().Error("Out of memory when resizing a buffer to new length=[%zu]", capacity);

  // Shrinking cuts the length too: 20 octets resized to 10 keep the first 10.
  length_ = std::min(length_, capacity);
  std::copy_n(data_.get(), length_, storage.get());
  data_ = std::move(storage);
  capacity_ = capacity;
  return true;
}

bool BACnetStackMemoryBuffer::Insert(Octets octets, bool allowGrowth) {
  if (octets.empty()) return true;

  const size_t needed = length_ + octets.size();
  if (needed > capacity_) {
    if (!allowGrowth) {
      return Log().Error("Not enough space (%zu remaining) in the buffer to insert %zu bytes", capacity_ - length_,
                         octets.size());
    }
    if (needed > kMaxBufferLength) {
      return Log().Error("Cannot grow buffer to %zu bytes (exceeds uint16_t capacity)", needed);
    }
    // Resize frees the block that the octets may point into, so their position is kept as an
    // offset and turned into a pointer again afterwards.
    const bool isOwnPart = LiesWithin(octets.data(), data_.get(), capacity_);
    const size_t offset = isOwnPart ? static_cast<size_t>(octets.data() - data_.get()) : 0;
    // Capacity grows by half, or straight to what is needed if that is more: from 100, a need of
    // 101 gives 150 and a need of 400 gives 400. The limit check above keeps the clamp's bounds in
    // order.
    if (!Resize(std::clamp(capacity_ + capacity_ / 2, needed, kMaxBufferLength))) {
      return Log().Error("Failed to resize the buffer");
    }
    if (isOwnPart) octets = {data_.get() + offset, octets.size()};
  }
  // The source may lie in this same block, so the copy must tolerate overlap.
  std::memmove(data_.get() + length_, octets.data(), octets.size());
  length_ = needed;
  return true;
}

bool BACnetStackMemoryBuffer::Insert(const BACnetObjectBase& value, bool allowGrowth) {
  if (!value.IsValid()) return Log().Error("Object is not valid");

  BACnetStackMemoryBuffer encoded;
  // With an estimate of 10 the first room is 64 octets, and the next ones are 160 and 304.
  encoded.capacity_ = std::clamp(value.GetMinimumMemoryCount(), kEncodingRoomStep, kMaxBufferLength);
  while (true) {
    encoded.data_ = AllocateZeroed(encoded.capacity_);
    if (!encoded.data_) return Log().Error("Out of memory when creating temporary buffer");

    // A room that the estimate left too small is no error: the encoder's lines of it are not written.
    const MutableOctets room{encoded.data_.get(), encoded.capacity_};
    BACnetStackErrorContainer error;
    {
      const UnwrittenLogLines trial;
      encoded.length_ = value.Encode(room, error);
    }
    if (!encoded.IsEmpty()) break;
    // Only this abort reason means that the room was too small. Any other failure, or one at the
    // largest room, ends the loop.
    if (!error.IsAbort(AbortReason::segmentationNotSupported) || encoded.capacity_ == kMaxBufferLength) {
      // A failure that more room does not mend is encoded once more, its lines written, so that the log says why.
      BACnetStackErrorContainer again;
      encoded.length_ = value.Encode(room, again);
      if (!encoded.IsEmpty()) break;
      return Log().Error("Failed to encode the object");
    }
    encoded.capacity_ = std::min(encoded.capacity_ + encoded.capacity_ / 2 + kEncodingRoomStep, kMaxBufferLength);
  }

  // Without storage of its own, this buffer becomes the temporary one, spare capacity included,
  // and allowGrowth plays no part.
  if (data_) return Insert(encoded.GetOctets(), allowGrowth);
  *this = std::move(encoded);
  return true;
}

bool BACnetStackMemoryBuffer::AdoptAndPrepend(Octets prefix, BACnetStackMemoryBuffer& source) {
  if (&source == this) return Log().Error("AdoptAndPrepend: src is this buffer");

  // The old octets live until the end, since the prefix may be among them.
  const BACnetStackMemoryBuffer previous = std::move(*this);
  // This buffer was emptied by the move above, so it ends up holding the prefix alone.
  if (source.IsEmpty()) return Insert(prefix);

  const size_t total = prefix.size() + source.length_;
  // A prefix lying inside the source's block would be overwritten by the shift, so that case goes
  // through a new block. Otherwise, a prefix of 3 and a source of 10 octets in a capacity of 16
  // make 13, and octets 0 to 9 move to 3 to 12.
  if (total <= source.capacity_ && !LiesWithin(prefix.data(), source.data_.get(), source.capacity_)) {
    *this = std::move(source);
    std::memmove(data_.get() + prefix.size(), data_.get(), length_);
    std::copy(prefix.begin(), prefix.end(), data_.get());
    length_ = total;
    return true;
  }

  // On this failure the source keeps its octets, while this buffer has already lost its own.
  if (total > kMaxBufferLength) {
    return Log().Error("Cannot adopt: prefixLength=[%zu] + src length=[%zu] exceeds uint16_t capacity", prefix.size(),
                       source.length_);
  }
  if (!Resize(total)) return Log().Error("Failed to allocate a buffer to adopt src into (fallback path)");
  Insert(prefix);
  Insert(source.GetOctets());
  // The source is freed only now because the prefix may be part of it.
  source.Clear();
  return true;
}

}  // namespace QVRBACnetStack
