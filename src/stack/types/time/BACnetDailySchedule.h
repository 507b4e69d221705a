#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/types/time/BACnetTimeValue.h"

namespace QVRBACnetStack {

// The time values of one day, in the order in which they came. An empty day is valid.
// Decode accepts duplicate and unspecific times: whoever installs the day asks for those.
class BACnetDailySchedule : public Constructed<BACnetDailySchedule> {
 public:
  static const Schema kSchema;

  BACnetDailySchedule() { BACnetConstructed::Reset(); }

  // Appends. An entry that is invalid, has no specific time or repeats a time is refused and stays the caller's.
  bool InsertTimeValueAndTakeControl(std::unique_ptr<BACnetTimeValue>&& timeValue);
  void Swap(BACnetDailySchedule& other) { std::swap(*this, other); }

  const BACnetSequenceOf<BACnetTimeValue>& GetTimeValues() const { return daySchedule_; }
  size_t GetNumberOfTimeValues() const { return daySchedule_.GetSize(); }
  // Null beyond the end.
  const BACnetTimeValue* GetTimeValue(size_t index) const { return daySchedule_.GetObjectAt(index); }
  bool HasDuplicateTimes() const;
  bool HasUnspecificTime() const;

  // A failed decode leaves the list as the failure left it, invalid where its content failed.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // Goes by the validity of the list alone.
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsValid() const override { return BACnetConstructed::IsValid() && daySchedule_.IsValid(); }

 private:
  BACnetSequenceOf<BACnetTimeValue> daySchedule_;
};

}  // namespace QVRBACnetStack
