/*
 * Keeps the time values of one day in a list and guards what is inserted. Insertion refuses an
 * entry that would break the day, while decoding takes the list as it comes, so a decoded day has
 * to be asked for duplicate and unspecific times separately. Insertion and the duplicate check
 * share one comparison, made in hundredths.
 */
#include "stack/types/time/BACnetDailySchedule.h"

#include <algorithm>

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

// Takes a range rather than the whole list, so that a caller can search just the entries before a
// given one.
template <class Iterator>
bool HoldsTimeOf(const BACnetTimeValue& entry, Iterator begin, Iterator end) {
  return std::ranges::find(begin, end, entry.TimeToHundredths(), &BACnetTimeValue::TimeToHundredths) != end;
}

}  // namespace

// BACnetDailySchedule ::= SEQUENCE { day-schedule [0] SEQUENCE OF BACnetTimeValue }
constinit const Schema BACnetDailySchedule::kSchema{
    .name = "BACnetDailySchedule",
    .datatype = Datatype::dailySchedule,
    .typeName = "BACnetDailySchedule",
    .noInput = "BACnetDailySchedule::Decode - Invalid parameters",
    .noRoom = "BACnetDailySchedule::Encode - Out of buffer space, segmentation not supported",
    .validWhenReset = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetDailySchedule::daySchedule_>(0, "",
                                                    "BACnetDailySchedule::Decode - Failed to decode the day-schedule",
                                                    "BACnetDailySchedule::Encode - Failed to encode the day-schedule")
            .RenderItems(),
    }};

bool BACnetDailySchedule::InsertTimeValueAndTakeControl(std::unique_ptr<BACnetTimeValue>&& timeValue) {
  if (!timeValue) return Log().Error("BACnetDailySchedule::InsertTimeValueAndTakeControl - timeValue does not exist");
  if (!timeValue->IsValid() || !timeValue->HasSpecificTime()) {
    return Log().Error(
        "BACnetDailySchedule::InsertTimeValueAndTakeControl - the TimeValue is invalid or its time is not specific");
  }
  if (HoldsTimeOf(*timeValue, daySchedule_.begin(), daySchedule_.end())) {
    return Log().Error("BACnetDailySchedule::InsertTimeValueAndTakeControl - duplicate time within the same day");
  }
  // Ownership passes here and not before: the parameter is a reference, so each earlier return
  // leaves the caller's pointer untouched.
  return daySchedule_.InsertObjectAndTakeControl(std::move(timeValue)) && MarkValid();
}

bool BACnetDailySchedule::HasDuplicateTimes() const {
  for (auto entry = daySchedule_.begin(); entry != daySchedule_.end(); ++entry) {
    // Looks backwards, so an entry never meets itself: with 08:00, 12:00, 08:00 the third search
    // covers the first two entries and finds the match.
    if (HoldsTimeOf(*entry, daySchedule_.begin(), entry)) return true;
  }
  return false;
}

bool BACnetDailySchedule::HasUnspecificTime() const {
  // An empty day has no unspecific time, as all_of holds for an empty range.
  return !std::ranges::all_of(daySchedule_, &BACnetTimeValue::HasSpecificTime);
}

size_t BACnetDailySchedule::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  const std::optional<size_t> used = DecodeValue(kSchema, *this, input, error);
  // A failure shows as an invalid day and 0 octets used.
  SetValid(used.has_value());
  return used.value_or(0);
}

size_t BACnetDailySchedule::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return EncodeValue(kSchema, *this, /*isValid=*/true, output, error);
}

}  // namespace QVRBACnetStack
