/*
 * Keeps an occupancy count, adjusts it, and derives the occupancy state from it on demand, so the
 * state is not stored. A write passes through WriteGenerated, which compares count and state
 * before and after WriteOccupancy and reports what moved. The limits and the count-enable flag
 * come from the values that the owner edits; the flag decides both what an adjustment does and
 * what a read shows.
 */
#include "stack/objects/access/BACnetStackAccessZone.h"

#include <algorithm>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {

// The upper limit is tested first, so it wins where both apply. With limits 10 and 2, counts of
// 11, 10, 5, 2 and 1 give above, at upper, normal, at lower and below. With both limits at 5, a
// count of 5 is at the upper one.
AccessZoneOccupancyState BACnetStackAccessZone::GetOccupancyState() const {
  using enum AccessZoneOccupancyState;
  if (!values_.occupancyCountEnable) return disabled;
  if (const uint32_t upper = values_.occupancyUpperLimit; upper != AccessZoneValues::kNoLimit) {
    if (occupancyCount_ > upper) return aboveUpperLimit;
    if (occupancyCount_ == upper) return atUpperLimit;
  }
  if (const uint32_t lower = values_.occupancyLowerLimit; lower != AccessZoneValues::kNoLimit) {
    if (occupancyCount_ < lower) return belowLowerLimit;
    if (occupancyCount_ == lower) return atLowerLimit;
  }
  return normal;
}

void BACnetStackAccessZone::AdjustOccupancy(int32_t adjustment, bool outOfService) {
  // Noted before the out-of-service test, so the adjustment can be read back even when the count
  // stays as it is. With counting disabled it becomes 0.
  adjustValue_ = values_.occupancyCountEnable ? adjustment : 0;
  if (outOfService) return;
  // Sums in 64 bits, since an unsigned 32-bit count plus a negative adjustment would wrap below
  // zero. A count of 3 adjusted by -5 gives -2 and is held at 0, while adjustValue_ keeps -5.
  occupancyCount_ = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{occupancyCount_} + adjustValue_, 0, UINT32_MAX));
}

void BACnetStackAccessZone::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  UpdateDeviceInstance(values_.entryPoints, oldInstance, newInstance);
  UpdateDeviceInstance(values_.exitPoints, oldInstance, newInstance);
}

PropertyResult BACnetStackAccessZone::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  using BACnetStackObjectHelpers::GetArrayProperty;
  const bool counts = values_.occupancyCountEnable;
  switch (read.property) {
    case PropertyId::occupancyCount:
      // With counting disabled the count reads as 0, though the stored one is kept; out of service
      // the stored one is shown.
      return read.Answer<BACnetPrimitiveUINT>(counts || context.IsOutOfService() ? occupancyCount_ : 0);
    case PropertyId::adjustValue:
      return read.Answer<BACnetPrimitiveINT>(counts ? adjustValue_ : 0);
    case PropertyId::occupancyState:
      return read.Answer<BACnetAccessZoneOccupancyState>(GetOccupancyState());
    case PropertyId::occupancyCountEnable:
      return read.Answer<BACnetPrimitiveBOOL>(counts);
    case PropertyId::occupancyUpperLimit:
      return read.Answer<BACnetPrimitiveUINT>(values_.occupancyUpperLimit);
    case PropertyId::occupancyLowerLimit:
      return read.Answer<BACnetPrimitiveUINT>(values_.occupancyLowerLimit);
    case PropertyId::credentialsInZone:
      return GetArrayProperty(read, values_.credentialsInZone);
    case PropertyId::lastCredentialAdded:
      return read.AnswerCopyOf(values_.lastCredentialAdded);
    case PropertyId::lastCredentialAddedTime:
      return read.AnswerCopyOf(values_.lastCredentialAddedTime);
    case PropertyId::lastCredentialRemoved:
      return read.AnswerCopyOf(values_.lastCredentialRemoved);
    case PropertyId::lastCredentialRemovedTime:
      return read.AnswerCopyOf(values_.lastCredentialRemovedTime);
    case PropertyId::passbackMode:
      return read.Answer<BACnetAccessPassbackMode>(values_.passbackMode);
    case PropertyId::passbackTimeout:
      return read.Answer<BACnetPrimitiveUINT>(values_.passbackTimeout);
    case PropertyId::entryPoints:
      return GetArrayProperty(read, values_.entryPoints);
    case PropertyId::exitPoints:
      return GetArrayProperty(read, values_.exitPoints);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackAccessZone::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  // Taken before the write, as nothing else remembers them. With an upper limit of 5 and no lower
  // one, going from 4 to 5 reports both properties, while going from 3 to 4 reports the count
  // alone.
  const uint32_t countBefore = occupancyCount_;
  const AccessZoneOccupancyState stateBefore = GetOccupancyState();
  const PropertyResult result = WriteOccupancy(context, write);

  const bool stateChanged = GetOccupancyState() != stateBefore;
  if (occupancyCount_ != countBefore) context.Report(PropertyId::occupancyCount);
  if (stateChanged) context.Report(PropertyId::occupancyState);
  return result;
}

// The checks of the written values are the device database's.
using WriteCheck = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;

PropertyResult BACnetStackAccessZone::WriteOccupancy(const ObjectContext& context, const PropertyWrite& write) {
  if (write.property == PropertyId::adjustValue) {
    const auto* written = write.value.GetAs<BACnetPrimitiveINT>();
    if (!written) {
      return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                   "accessZone adjustValue write is not a SignedInteger value");
    }
    AdjustOccupancy(written->GetValue(), context.IsOutOfService());
    return PropertyResult::served;
  }
  if (write.property != PropertyId::occupancyCount) return PropertyResult::declined;
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "accessZone occupancyCount write is not an UnsignedInteger value");
  }
  // Unlike an adjustment, this replaces the count in or out of service, and whether or not
  // counting is enabled.
  SetOccupancyCount(written->GetValue());
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
