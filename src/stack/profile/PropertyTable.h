#pragma once

#include <array>
#include <cstddef>

#include "stack/encoding/PropertyId.h"

namespace QVRBACnetStack {

// One entry for each standard property identifier, found by indexing. The identifiers form two dense runs, below and
// above the proprietary range, which are stored end to end.
template <typename Entry>
class PropertyTable {
 public:
  // Whether the identifier has an entry; only such an identifier may be used as an index.
  static constexpr bool Covers(PropertyId property) { return property <= kLastHigh && !IsProprietary(property); }

  constexpr Entry& operator[](PropertyId property) { return entries_[IndexOf(property)]; }
  constexpr const Entry& operator[](PropertyId property) const { return entries_[IndexOf(property)]; }

  // Calls visit(property, entry) in ascending order of identifier.
  template <typename Visitor>
  void ForEach(Visitor visit) const {
    for (size_t index = 0; index < entries_.size(); ++index) {
      visit(static_cast<PropertyId>(index < kLowCount ? index : index + kGap), entries_[index]);
    }
  }

 private:
  static constexpr PropertyId kLastLow = PropertyId::issuerCertificateFiles;
  static constexpr PropertyId kFirstHigh = PropertyId::maxBvlcLengthAccepted;
  static constexpr PropertyId kLastHigh = PropertyId::maxProxiedIAmsPerSecond;
  static constexpr size_t kLowCount = static_cast<size_t>(kLastLow) + 1;
  static constexpr size_t kGap = static_cast<size_t>(kFirstHigh) - kLowCount;

  static constexpr size_t IndexOf(PropertyId property) {
    return static_cast<size_t>(property) - (property <= kLastLow ? 0 : kGap);
  }

  std::array<Entry, static_cast<size_t>(kLastHigh) - kGap + 1> entries_{};
};

}  // namespace QVRBACnetStack
