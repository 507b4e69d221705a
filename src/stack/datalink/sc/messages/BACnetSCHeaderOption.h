#pragma once

#include <cstdint>
#include <vector>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// One destination option or data option of a BVLC-SC header (Annex AB.2.3):
//
//   | more options : must understand : has data : type (5 bits) | length (2) | data |
class BACnetSCHeaderOption {
 public:
  static constexpr unsigned kMoreOptionsBit = 7;
  static constexpr unsigned kMustUnderstandBit = 6;
  static constexpr unsigned kHeaderDataBit = 5;

  static constexpr uint8_t kSecurePathType = 1;
  static constexpr uint8_t kHelloType = 2;
  static constexpr uint8_t kIdentityType = 3;

  BACnetSCHeaderOption() = default;
  explicit BACnetSCHeaderOption(uint8_t marker, Octets data = {}) : marker_(marker), data_(data.begin(), data.end()) {}
  // Makes this option a Hello option, more options or not; false, and the option unchanged, when memory runs out.
  bool MakeHelloOption(bool moreOptions, uint8_t capabilities);

  // Both answer the octets used, or 0.
  size_t Decode(Octets input);
  size_t Encode(MutableOctets output) const;
  size_t GetEncodedLength() const;

  uint8_t GetHeaderMarker() const { return marker_; }
  uint8_t GetHeaderOptionType() const { return marker_ & kTypeMask; }
  bool HasMoreOptions() const { return TestBit(marker_, kMoreOptionsBit); }
  void SetMoreOptions(bool more) { marker_ = AssignBit(marker_, kMoreOptionsBit, more); }
  bool IsMustUnderstand() const { return TestBit(marker_, kMustUnderstandBit); }
  bool HasHeaderData() const { return TestBit(marker_, kHeaderDataBit); }
  const std::vector<uint8_t>& GetHeaderData() const { return data_; }

  bool IsHelloOption() const { return GetHeaderOptionType() == kHelloType; }
  bool IsWellFormedHello() const { return IsHelloOption() && HasHeaderData() && data_.size() == 1; }
  uint8_t GetHelloCapabilities() const { return IsWellFormedHello() ? data_.front() : 0; }

 private:
  static constexpr uint8_t kTypeMask = 0x1F;

  uint8_t marker_ = 0;
  std::vector<uint8_t> data_;
};

using BACnetSCHeaderOptions = std::vector<BACnetSCHeaderOption>;

}  // namespace QVRBACnetStack
