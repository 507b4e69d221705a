/*
 * Codes a single header option to octets and back. The marker octet governs both directions: its
 * header-data bit, not whether data_ is empty, decides if a two-octet length and the data follow.
 * Decode and Encode log a failure and answer 0, which no success can give, since the marker alone
 * counts 1.
 */
#include "stack/datalink/sc/messages/BACnetSCHeaderOption.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

bool BACnetSCHeaderOption::MakeHelloOption(bool moreOptions, uint8_t capabilities) {
  if (!TryAllocate([&] { data_.assign(1, capabilities); })) return false;
  // The Hello type 2 with the header-data bit gives 0x22, or 0xA2 when more options follow.
  marker_ = AssignBit(AssignBit(kHelloType, kHeaderDataBit, true), kMoreOptionsBit, moreOptions);
  return true;
}

size_t BACnetSCHeaderOption::Decode(Octets input) {
  if (input.empty()) return Log().Error("Buffer does not exist");
  OctetReader reader(input);
  marker_ = reader.ReadUInt8();
  // Cleared before the early return, so an option decoded without data does not keep the octets of
  // an earlier one.
  data_.clear();
  if (!HasHeaderData()) return reader.GetPosition();

  if (!reader.Has(sizeof(uint16_t))) return Log().Error("Invalid bufferLength for header option with header data");
  const uint16_t length = reader.ReadUInt16();
  if (!reader.Has(length)) {
    return Log().Error("Remaining number of bytes=[%zu] is smaller than the expected headerLength=[%u]",
                       reader.GetRest().size(), length);
  }
  const Octets data = reader.Read(length);
  if (!TryAllocate([&] { data_.assign(data.begin(), data.end()); })) {
    return Log().Error("Out of memory when decoding the data of a headerOption");
  }
  return reader.GetPosition();
}

size_t BACnetSCHeaderOption::Encode(MutableOctets output) const {
  if (output.empty()) return Log().Error("Buffer does not exist");
  OctetWriter writer(output);
  // The whole length is checked first, so a short buffer is left unwritten.
  if (!writer.Has(GetEncodedLength())) return Log().Error("Not enough space in the buffer to encode the headerOption");
  writer.WriteUInt8(marker_);
  if (HasHeaderData()) {
    writer.WriteUInt16(static_cast<uint16_t>(data_.size()));
    writer.Write(data_);
  }
  return writer.GetPosition();
}

size_t BACnetSCHeaderOption::GetEncodedLength() const {
  // A Hello option with its one capabilities octet takes 1 + 2 + 1 = 4.
  return sizeof(marker_) + (HasHeaderData() ? sizeof(uint16_t) + data_.size() : 0);
}

}  // namespace QVRBACnetStack
