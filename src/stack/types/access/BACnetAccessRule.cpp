#include "stack/types/access/BACnetAccessRule.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

namespace {

template <class Reference>
bool IsAbsentOrUnset(const Reference& reference) {
  constexpr uint32_t kUnset = BACnetObjectIdentifier::kNoInstance;
  if (!reference.IsValid()) return true;
  return reference.GetObjectIdentifier().GetInstance() == kUnset &&
         (!reference.HasDeviceIdentifier() || reference.GetDeviceIdentifier().GetInstance() == kUnset);
}

template <class Specifier, class Reference>
bool Agree(Specifier specifier, Specifier unrestricted, const Reference& reference) {
  if (specifier == Specifier::specified) return reference.IsValid();
  return specifier == unrestricted && IsAbsentOrUnset(reference);
}

}  // namespace

// BACnetAccessRule ::= SEQUENCE {
//     time-range-specifier [0] ENUMERATED, time-range [1] BACnetDeviceObjectPropertyReference OPTIONAL,
//     location-specifier [2] ENUMERATED, location [3] BACnetDeviceObjectReference OPTIONAL, enable [4] BOOLEAN }
constinit const Schema BACnetAccessRule::kSchema{
    .name = "BACnetAccessRule",
    .datatype = Datatype::accessRule,
    .noInput = kSilent,
    .noRoom = kSilent,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAccessRule::timeRangeSpecifier_>(0, "TimeRangeSpecifier",
                                                        "Failed to decode time-range-specifier"),
        Context<&BACnetAccessRule::timeRange_>(1, "TimeRange", "malformed optional time-range")
            .StrictlyOptionalBeforeAnyTag()
            .Records(RejectReason::invalidTag),
        Context<&BACnetAccessRule::locationSpecifier_>(2, "LocationSpecifier", "Failed to decode location-specifier"),
        Context<&BACnetAccessRule::location_>(3, "Location", "malformed optional location")
            .StrictlyOptionalBeforeAnyTag()
            .Records(RejectReason::invalidTag),
        Context<&BACnetAccessRule::enable_>(4, "Enable", "Failed to decode enable"),
        Check<&BACnetAccessRule::CheckConsistency>(),
    }};

bool BACnetAccessRule::SetTimeRange(const BACnetDeviceObjectPropertyReference& timeRange) {
  timeRange_ = timeRange;
  UpdateValidity();
  return true;
}

bool BACnetAccessRule::SetLocation(const BACnetDeviceObjectReference& location) {
  location_ = location;
  UpdateValidity();
  return true;
}

bool BACnetAccessRule::IsConsistent() const {
  return Agree(GetTimeRangeSpecifier(), TimeRangeSpecifier::always, timeRange_) &&
         Agree(GetLocationSpecifier(), LocationSpecifier::all, location_);
}

bool BACnetAccessRule::CheckConsistency(FieldReader& reader) const {
  if (IsConsistent()) return true;
  return Reporter(kSchema, "Decode")
      .Refuse("%s::Decode: time-range/location specifier vs. reference presence is inconsistent", RejectReason::other,
              reader.GetError());
}

void BACnetAccessRule::UpdateValidity() { SetValid(Revalidate() && IsConsistent()); }

}  // namespace QVRBACnetStack
