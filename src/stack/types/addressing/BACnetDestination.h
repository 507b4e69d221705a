#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/types/addressing/BACnetRecipient.h"

namespace QVRBACnetStack {

// One entry of a Recipient_List: who is notified, on which days and between which times, and of which transitions.
class BACnetDestination : public Constructed<BACnetDestination> {
 public:
  static const Schema kSchema;

  BACnetDestination() { BACnetDestination::Reset(); }
  // Days, transitions or an address that memory cannot hold leave the copy reset and invalid.
  BACnetDestination(const BACnetDestination& other) : Constructed() { *this = other; }
  BACnetDestination& operator=(const BACnetDestination& other);
  BACnetDestination(BACnetDestination&&) = default;
  BACnetDestination& operator=(BACnetDestination&&) = default;
  // At all times, and of every transition.
  BACnetDestination(const BACnetRecipient& recipient, uint32_t processIdentifier, bool issueConfirmedNotifications);

  // Makes a new or reset destination valid.
  bool SetRecipientDevice(uint32_t deviceInstance);

  const BACnetRecipient& GetRecipient() const { return recipient_; }
  bool IsRecipientDevice() const { return recipient_.IsDevice(); }
  bool IsRecipientAddress() const { return recipient_.IsAddress(); }
  uint32_t GetRecipientDeviceInstance() const { return recipient_.GetDevice().GetInstance(); }
  ObjectType GetRecipientDeviceObjectType() const { return recipient_.GetDevice().GetObjectType(); }
  const BACnetAddress& GetRecipientAddress() const { return recipient_.GetAddress(); }

  const BACnetDaysOfWeek& GetValidDays() const { return validDays_; }
  const BACnetPrimitiveTIME& GetFromTime() const { return fromTime_; }
  const BACnetPrimitiveTIME& GetToTime() const { return toTime_; }
  uint32_t GetProcessIdentifier() const { return processIdentifier_.GetValue(); }
  bool GetIssueConfirmedNotifications() const { return issueConfirmedNotifications_.GetValue(); }

  const BACnetEventTransitionBits& GetTransitions() const { return transitions_; }
  bool TransitionToOffnormalEnabled() const { return transitions_.GetBit(BACnetEventTransitionBits::toOffnormal); }
  bool TransitionToFaultEnabled() const { return transitions_.GetBit(BACnetEventTransitionBits::toFault); }
  bool TransitionToNormalEnabled() const { return transitions_.GetBit(BACnetEventTransitionBits::toNormal); }

  // Whether the destination wants notifications at `now`, a time value and UTC offset as BACnetDateTime takes them.
  // Both ends of the window count, no window runs past midnight, and every doubt answers false.
  bool IsValidDayAndTime(int64_t now, int32_t utcOffset) const;

  // Invalid, but with every member filled: always, every transition, unconfirmed, to a local broadcast.
  void Reset() override;

 private:
  bool CheckBitCounts(FieldReader& reader) const;

  BACnetDaysOfWeek validDays_;
  BACnetPrimitiveTIME fromTime_;
  BACnetPrimitiveTIME toTime_;
  BACnetRecipient recipient_;
  BACnetPrimitiveUINT processIdentifier_;
  BACnetPrimitiveBOOL issueConfirmedNotifications_;
  BACnetEventTransitionBits transitions_;
};

}  // namespace QVRBACnetStack
