#pragma once

#include <array>
#include <variant>
#include <vector>

#include "stack/encoding/Allocation.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// What a buffer must know of the class of its records.
struct LogRecordType {
  template <class Record>
  static constexpr LogRecordType Of(bool (*holdsAnyValue)(const BACnetObjectBase&) = nullptr) {
    return {
        []() -> std::unique_ptr<BACnetObjectBase> { return TryMake<Record>(); },
        [](const BACnetObjectBase& record) { return static_cast<const Record&>(record).GetTimestamp(); },
        holdsAnyValue,
    };
  }

  std::unique_ptr<BACnetObjectBase> (*makeEmpty)();
  BACnetDateTime (*getTimestamp)(const BACnetObjectBase& record);
  // An any-value loses its datatype in the encoding. Null for a class that cannot hold one.
  bool (*holdsAnyValue)(const BACnetObjectBase& record);
};

// The newest records of a log. A record is kept as its encoding, a fraction of the size of the decoded object, and
// room is taken only as records arrive.
class BACnetCompactLogBuffer {
 public:
  BACnetCompactLogBuffer(const LogRecordType& type, uint32_t capacity) : type_(type), capacity_(capacity) {}

  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  bool IsFull() const { return GetCount() == capacity_; }

  // In a full buffer it takes the place of the oldest. The record must be of the buffer's type.
  bool CopyAdd(const BACnetObjectBase& record);
  void Clear();

  // Position 0 is the oldest. Both answer nothing when memory runs out.
  std::unique_ptr<BACnetObjectBase> CopyAt(size_t position) const;
  std::optional<BACnetDateTime> GetTimestampAt(size_t position) const;

 private:
  struct ShortEncoding {
    static constexpr size_t kCapacity = 32;
    std::array<uint8_t, kCapacity> octets;
    uint8_t length;
  };
  using LongEncoding = std::vector<uint8_t>;
  using Clone = std::unique_ptr<BACnetObjectBase>;
  using Entry = std::variant<ShortEncoding, LongEncoding, Clone>;

  bool Store(const BACnetObjectBase& record, Entry& entry) const;
  Octets EncodeFaithfully(const BACnetObjectBase& record, MutableOctets room) const;
  std::unique_ptr<BACnetObjectBase> Decode(Octets encoding) const;
  bool MakeRoom();

  LogRecordType type_;
  uint32_t capacity_;
  size_t oldest_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace QVRBACnetStack
