/*
 * Holds a moment as one of three alternatives: a time of day, a sequence number or a date with a
 * time. Each setter clears the whole stamp before it fills its own alternative, so that two are
 * never set together. The constructors and factories go through these setters, and as they cannot
 * return a failure, they log it and leave a stamp that is not valid. Rendering first makes sure
 * that an alternative is chosen.
 */
#include "stack/types/time/BACnetTimeStamp.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

// BACnetTimeStamp ::= CHOICE { time [0] Time, sequence-number [1] Unsigned (0..65535), datetime [2] BACnetDateTime }
constinit const Schema BACnetTimeStamp::kSchema{
    .name = "BACnetTimeStamp",
    .datatype = Datatype::timeStamp,
    .noInput = {"Invalid parameters", RejectReason::missingRequiredParameter},
    .cloneFailed = "Not enough memory to clone a TimeStamp",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetTimeStamp::time_>(0, "Time", "Failed to decode the time timestamp",
                                             "Failed to encode BACnetTimeStamp time"),
            Context<&BACnetTimeStamp::sequenceNumber_>(1, "SequenceNumber",
                                                       "Failed to decode the sequenceNumber timestamp",
                                                       "Failed to encode BACnetTimeStamp sequenceNumber")
                .AtMost(UINT16_MAX, "sequence-number=[%u] is outside 0..65535"),
            Context<&BACnetTimeStamp::datetime_>(2, "Datetime", "Failed to decode the datetime timestamp",
                                                 "Failed to encode BACnetTimeStamp datetime"),
        },
    .badTag = {"Failed to decode the tag", UnlessSet(RejectReason::invalidTag)},
    .unknownArm = "Invalid BACnetTimeStamp CHOICE tag=[%u]",
    .picksByNumberAlone = true,
};

BACnetTimeStamp::BACnetTimeStamp(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time) {
  if (!SetDatetime(date, time)) Log().Error("Failed to create timestamp using datetime");
}

BACnetTimeStamp::BACnetTimeStamp(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  if (!SetTime(hour, minute, second, hundredths)) {
    Log().Error("Failed to create timestamp using individual time elements");
  }
}

// The 16-bit parameter already keeps the number within the 0..65535 that the schema allows, so
// there is no failure to report.
BACnetTimeStamp BACnetTimeStamp::FromSequenceNumber(uint16_t sequenceNumber) {
  BACnetTimeStamp stamp;
  stamp.SetSequenceNumber(sequenceNumber);
  return stamp;
}

BACnetTimeStamp BACnetTimeStamp::FromTimeT(int64_t timeValue) {
  BACnetTimeStamp stamp;
  // The constructor from a time value, made a named factory so that it cannot be mistaken for the sequence number's.
  if (!stamp.SetDatetime(timeValue, 0)) {
    Log()
        .Named("QVRBACnetStack::BACnetTimeStamp::BACnetTimeStamp")
        .Error("Failed to create timestamp using datetime timet");
  }
  return stamp;
}

bool BACnetTimeStamp::SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  // The reset comes before the octets are checked, so a refused time costs the stamp its earlier
  // content.
  Reset();
  if (!time_.SetValue(hour, minute, second, hundredths)) return Log().Error("Failed to set the time");
  return MarkValid();
}

bool BACnetTimeStamp::SetTime(const BACnetPrimitiveTIME& time) {
  // Checked before the other overload resets the stamp, so an invalid argument changes nothing.
  if (!time.IsValid()) return Log().Error("Time is not valid, cannot set");
  // The octets travel by value, so the argument may be this stamp's own time: the reset cannot
  // reach them.
  return SetTime(time.GetHour(), time.GetMinute(), time.GetSecond(), time.GetHundredths());
}

bool BACnetTimeStamp::SetSequenceNumber(uint16_t sequenceNumber) {
  // Drops a time or a date-time set earlier, which would otherwise remain beside the number.
  Reset();
  sequenceNumber_.SetValue(sequenceNumber);
  return MarkValid();
}

bool BACnetTimeStamp::SetDatetime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time) {
  // Both checks come before the reset, so a refusal keeps the old stamp. They also matter for the
  // line that builds the date-time, whose constructor can only log a failure.
  if (!date.IsValid()) return Log().Error("Date is not valid, cannot set Datetime");
  if (!time.IsValid()) return Log().Error("Time is not valid, cannot set Datetime");
  // The arguments may be this value's own members.
  const BACnetDateTime datetime(date, time);
  Reset();
  datetime_ = datetime;
  return MarkValid();
}

bool BACnetTimeStamp::SetDatetime(int64_t timeValue, int32_t utcOffset) {
  // Converts into a local, so a time outside the years that a date can hold leaves the stamp as it
  // was.
  BACnetDateTime datetime;
  if (!datetime.DateTimeFromTimeT(timeValue, utcOffset)) {
    return Log().Error("could not convert the time to a date and time");
  }
  return SetDatetime(datetime.GetDate(), datetime.GetTime());
}

bool BACnetTimeStamp::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    // A stamp with no alternative set is reported as an error here, before the base class is asked
    // for any elements.
    if (!FindChosenArm(kSchema, *this)) return Log().Error("Invalid BACnetTimeStamp object");
    return BACnetConstructed::GetElements(elements);
  });
}

}  // namespace QVRBACnetStack
