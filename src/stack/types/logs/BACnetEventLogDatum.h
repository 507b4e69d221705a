#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/NamedBitStrings.h"

namespace QVRBACnetStack {

class BACnetConfirmedEventNotificationRequest;

// What an Event Log recorded: a change of its own status, a notification, or a step of the clock.
class BACnetEventLogDatum : public Constructed<BACnetEventLogDatum> {
 public:
  static const Schema kSchema;

  BACnetEventLogDatum() = default;
  // A log status or a notification that memory cannot hold leaves the copy reset and invalid.
  BACnetEventLogDatum(const BACnetEventLogDatum& other) : Constructed() { *this = other; }
  BACnetEventLogDatum& operator=(const BACnetEventLogDatum& other);
  BACnetEventLogDatum(BACnetEventLogDatum&&) = default;
  BACnetEventLogDatum& operator=(BACnetEventLogDatum&&) = default;

  enum Choice : uint8_t { logStatus, notification, timeChange, none = 255 };

  // Chooses the arm, and is valid when the bit string is.
  bool SetLogStatus(const BACnetPrimitiveBitSTRING& status);
  // The new time minus the old.
  bool SetTimeChange(float seconds);

  Choice GetChoice() const { return Choice{choice_}; }
  const BACnetLogStatus& GetLogStatus() const { return logStatus_; }
  float GetTimeChange() const { return timeChange_.GetValue(); }
  // Null unless a notification was recorded.
  const BACnetConfirmedEventNotificationRequest* GetNotification() const;

 private:
  BACnetLogStatus logStatus_;
  // On the heap, so that this header needs nothing of the services above it.
  Owned<BACnetConfirmedEventNotificationRequest> notification_;
  BACnetPrimitiveREAL timeChange_;
  uint8_t choice_ = none;
};

}  // namespace QVRBACnetStack
