#pragma once

#include <algorithm>
#include <cassert>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// Cursors for the untagged, big-endian headers of the layers. Ask Has() first: each format words its own refusal.
// A caller that does not ask still stays within the buffer.

class OctetReader {
 public:
  explicit OctetReader(Octets input) : input_(input) {}

  bool Has(size_t count) const { return GetRest().size() >= count; }
  bool IsAtEnd() const { return !Has(1); }
  Octets GetRest() const { return input_.subspan(position_); }
  size_t GetPosition() const { return position_; }

  Octets Read(size_t count) {
    assert(Has(count));
    const Octets octets = GetRest().first(std::min(count, GetRest().size()));
    position_ += octets.size();
    return octets;
  }
  Octets ReadRest() { return Read(GetRest().size()); }
  uint8_t ReadUInt8() { return ReadBigEndian<uint8_t>(Read(1)); }
  uint16_t ReadUInt16() { return ReadBigEndian<uint16_t>(Read(2)); }

 private:
  Octets input_;
  size_t position_ = 0;
};

class OctetWriter {
 public:
  explicit OctetWriter(MutableOctets output) : output_(output) {}

  bool Has(size_t count) const { return GetRest().size() >= count; }
  MutableOctets GetRest() const { return output_.subspan(position_); }
  size_t GetPosition() const { return position_; }

  // Steps over octets that someone else writes, or has written, through GetRest().
  MutableOctets Advance(size_t count) {
    assert(Has(count));
    const MutableOctets room = GetRest().first(std::min(count, GetRest().size()));
    position_ += room.size();
    return room;
  }
  void Write(Octets octets) {
    const MutableOctets room = Advance(octets.size());
    std::copy_n(octets.begin(), room.size(), room.begin());
  }
  void WriteUInt8(uint8_t value) { WriteBigEndian(Advance(1), value); }
  void WriteUInt16(uint16_t value) { WriteBigEndian(Advance(2), value); }

 private:
  MutableOctets output_;
  size_t position_ = 0;
};

}  // namespace QVRBACnetStack
