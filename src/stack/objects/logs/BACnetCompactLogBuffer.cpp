#include "stack/objects/logs/BACnetCompactLogBuffer.h"

#include <algorithm>

#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {
namespace {

constexpr size_t kMaxEncodedLength = 256;
constexpr size_t kFirstRoom = 4;

using EncodingRoom = std::array<uint8_t, kMaxEncodedLength>;

// Empty when the record does not fit.
Octets EncodeInto(MutableOctets room, const BACnetObjectBase& record) {
  BACnetStackErrorContainer error;
  const size_t length = record.Encode(room, error);
  return room.first(error.IsSet() ? 0 : length);
}

}  // namespace

bool BACnetCompactLogBuffer::CopyAdd(const BACnetObjectBase& record) {
  Entry entry;
  if (capacity_ == 0 || !Store(record, entry)) return false;
  if (IsFull()) {
    entries_[oldest_] = std::move(entry);
    oldest_ = (oldest_ + 1) % capacity_;
    return true;
  }
  if (!MakeRoom()) return Log().Error("out of memory growing the log buffer - the record is not logged");
  entries_.push_back(std::move(entry));
  return true;
}

void BACnetCompactLogBuffer::Clear() {
  entries_.clear();
  oldest_ = 0;
}

std::unique_ptr<BACnetObjectBase> BACnetCompactLogBuffer::CopyAt(size_t position) const {
  const Entry& entry = entries_[(oldest_ + position) % entries_.size()];
  if (const auto* held = std::get_if<ShortEncoding>(&entry)) return Decode({held->octets.data(), held->length});
  if (const auto* held = std::get_if<LongEncoding>(&entry)) return Decode(*held);
  return std::get<Clone>(entry)->Clone();
}

std::optional<BACnetDateTime> BACnetCompactLogBuffer::GetTimestampAt(size_t position) const {
  const std::unique_ptr<BACnetObjectBase> record = CopyAt(position);
  if (!record) return std::nullopt;
  return type_.getTimestamp(*record);
}

bool BACnetCompactLogBuffer::Store(const BACnetObjectBase& record, Entry& entry) const {
  EncodingRoom room;
  const Octets encoding = EncodeFaithfully(record, room);
  if (encoding.size() > ShortEncoding::kCapacity) {
    return TryAllocate([&] { entry = LongEncoding(encoding.begin(), encoding.end()); }) ||
           Log().Error("out of memory storing a log record");
  }
  if (!encoding.empty()) {
    ShortEncoding& held = entry.emplace<ShortEncoding>();
    std::copy(encoding.begin(), encoding.end(), held.octets.begin());
    held.length = static_cast<uint8_t>(encoding.size());
    return true;
  }

  Clone clone = record.Clone();
  if (!clone) return Log().Error("out of memory storing a log record");
  if (record.IsValid() && !clone->IsValid()) return Log().Error("out of memory copying a log record");
  entry = std::move(clone);
  return true;
}

// Empty unless the record can be had back from the octets. A record that cannot is kept as a copy, which is no
// error, so the trial writes no line.
Octets BACnetCompactLogBuffer::EncodeFaithfully(const BACnetObjectBase& record, MutableOctets room) const {
  const UnwrittenLogLines trial;
  if (type_.holdsAnyValue && type_.holdsAnyValue(record)) return {};
  if (record.GetMinimumMemoryCount() > room.size()) return {};
  const Octets encoding = EncodeInto(room, record);
  const std::unique_ptr<BACnetObjectBase> decoded = encoding.empty() ? nullptr : Decode(encoding);
  EncodingRoom again;
  return decoded && std::ranges::equal(EncodeInto(again, *decoded), encoding) ? encoding : Octets();
}

std::unique_ptr<BACnetObjectBase> BACnetCompactLogBuffer::Decode(Octets encoding) const {
  std::unique_ptr<BACnetObjectBase> record = type_.makeEmpty();
  BACnetStackErrorContainer error;
  if (!record || record->Decode(encoding, error) != encoding.size()) return nullptr;
  return record;
}

// Left to itself the vector would double past the capacity.
bool BACnetCompactLogBuffer::MakeRoom() {
  if (entries_.size() < entries_.capacity()) return true;
  const size_t doubled = std::min<size_t>(capacity_, std::max(kFirstRoom, 2 * entries_.capacity()));
  return TryAllocate([&] { entries_.reserve(doubled); }) || TryAllocate([&] { entries_.reserve(entries_.size() + 1); });
}

}  // namespace QVRBACnetStack
