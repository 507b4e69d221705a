#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetTimeValue.h"

namespace QVRBACnetStack {

// One exception to a schedule: the days on which it holds, the values for those days, and its rank among the others.
//
// One built with the setters is valid once it has a period and a priority. Decoding checks neither the type of the
// referenced object, nor the priority, nor the times: that is left to the Schedule object that is given the event.
class BACnetSpecialEvent : public Constructed<BACnetSpecialEvent> {
 public:
  static const Schema kSchema;
  static constexpr uint32_t kHighestPriority = 1;
  static constexpr uint32_t kLowestPriority = 16;

  BACnetSpecialEvent() = default;
  // A calendar entry or times that memory cannot hold leave the copy reset and invalid.
  BACnetSpecialEvent(const BACnetSpecialEvent& other) : Constructed() { *this = other; }
  BACnetSpecialEvent& operator=(const BACnetSpecialEvent& other);
  BACnetSpecialEvent(BACnetSpecialEvent&&) = default;
  BACnetSpecialEvent& operator=(BACnetSpecialEvent&&) = default;

  // Each takes the place of the other. A refusal leaves the event invalid.
  bool SetCalendarEntry(const BACnetCalendarEntry& entry);
  bool SetCalendarReference(ObjectType type, uint32_t instance);
  bool SetEventPriority(uint32_t priority);
  // The time must be specific, and new to the event. A refused time value stays the caller's.
  bool InsertTimeValueAndTakeControl(std::unique_ptr<BACnetTimeValue>&& timeValue);

  bool IsCalendarReference() const { return calendarReference_.IsValid(); }
  const BACnetCalendarEntry& GetCalendarEntry() const { return calendarEntry_; }
  BACnetObjectIdentifier GetCalendarReference() const { return calendarReference_.GetValue(); }
  const BACnetSequenceOf<BACnetTimeValue>& GetTimeValues() const { return listOfTimeValues_; }
  // Null beyond the end.
  const BACnetTimeValue* GetTimeValue(size_t index) const { return listOfTimeValues_.GetObjectAt(index); }
  size_t GetTimeValueCount() const { return listOfTimeValues_.GetSize(); }
  uint32_t GetEventPriority() const { return eventPriority_.GetValue(); }

 private:
  static const Schema kPeriod;

  void UpdateValidFlag();

  BACnetCalendarEntry calendarEntry_;
  BACnetPrimitiveObjectIdentifier calendarReference_;
  BACnetSequenceOf<BACnetTimeValue> listOfTimeValues_;
  BACnetPrimitiveUINT eventPriority_;
};

}  // namespace QVRBACnetStack
