#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {

// When and where an Access Rights object grants or denies access. A rule is consistent when each specifier either says
// "specified" and has its reference, or says "always" or "all" and has none, or one that is unset.
class BACnetAccessRule : public Constructed<BACnetAccessRule> {
 public:
  enum class TimeRangeSpecifier : uint32_t { specified, always };
  enum class LocationSpecifier : uint32_t { specified, all };

  static const Schema kSchema;

  // Both always answer true, and leave the rule valid only if it is whole and consistent.
  bool SetTimeRange(const BACnetDeviceObjectPropertyReference& timeRange);
  bool SetLocation(const BACnetDeviceObjectReference& location);

  TimeRangeSpecifier GetTimeRangeSpecifier() const { return TimeRangeSpecifier{timeRangeSpecifier_.GetValue()}; }
  LocationSpecifier GetLocationSpecifier() const { return LocationSpecifier{locationSpecifier_.GetValue()}; }
  // An absent reference is invalid.
  const BACnetDeviceObjectPropertyReference& GetTimeRange() const { return timeRange_; }
  const BACnetDeviceObjectReference& GetLocation() const { return location_; }
  bool IsEnabled() const { return enable_.GetValue(); }

 private:
  bool IsConsistent() const;
  bool CheckConsistency(FieldReader& reader) const;
  void UpdateValidity();

  BACnetPrimitiveENUM timeRangeSpecifier_;
  BACnetDeviceObjectPropertyReference timeRange_;
  BACnetPrimitiveENUM locationSpecifier_;
  BACnetDeviceObjectReference location_;
  BACnetPrimitiveBOOL enable_;
};

}  // namespace QVRBACnetStack
