#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// When something happened: a time of day, a sequence number, or a date and time.
class BACnetTimeStamp : public Constructed<BACnetTimeStamp> {
 public:
  static const Schema kSchema;

  BACnetTimeStamp() = default;
  BACnetTimeStamp(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time);
  BACnetTimeStamp(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
  // Named, because both take one integer.
  static BACnetTimeStamp FromSequenceNumber(uint16_t sequenceNumber);
  // The date and time in UTC.
  static BACnetTimeStamp FromTimeT(int64_t timeValue);

  // A refused time leaves the value reset; the other refusals change nothing.
  bool SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
  bool SetTime(const BACnetPrimitiveTIME& time);
  bool SetSequenceNumber(uint16_t sequenceNumber);
  bool SetDatetime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time);
  bool SetDatetime(int64_t timeValue, int32_t utcOffset);

  bool IsTime() const { return time_.IsValid(); }
  bool IsSequenceNumber() const { return sequenceNumber_.IsValid(); }
  bool IsDatetime() const { return datetime_.IsValid(); }
  // Whether it was decoded leniently, with octets outside their ranges.
  bool IsOutOfRange() const { return time_.HasOutOfRangeOctets() || datetime_.IsOutOfRange(); }

  const BACnetPrimitiveTIME& GetTime() const { return time_; }
  uint16_t GetSequenceNumber() const { return static_cast<uint16_t>(sequenceNumber_.GetValue()); }
  const BACnetDateTime& GetDatetime() const { return datetime_; }

  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetPrimitiveTIME time_;
  BACnetPrimitiveUINT sequenceNumber_;
  BACnetDateTime datetime_;
};

}  // namespace QVRBACnetStack
