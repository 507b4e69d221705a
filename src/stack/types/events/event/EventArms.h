// The settings of the standard event algorithms. To build one, set its fields and call Revalidate.

#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/AccessEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

// When a change of value counts: the bits to watch, or how far a number must move. The first valid one is chosen.
class BACnetEventParameterChangeOfValueCovCriteria
    : public Constructed<BACnetEventParameterChangeOfValueCovCriteria, PrimitiveChoice> {
 public:
  // The schema is static and shared by all values of the class, so it holds the layout and never
  // the state of one value. The same goes for the schemas of the arms below.
  static const Schema kSchema;

  // Keep just one of the two members valid. When both are, the first one wins and the other is
  // ignored, so clear the old one when switching from bits to an increment or back.
  BACnetPrimitiveBitSTRING bitmask;
  BACnetPrimitiveREAL referencedPropertyIncrement;
};

// The four out-of-range arms differ only in the types of their numbers.
template <class Derived, EventType kType, class Number, class Deadband>
class OutOfRangeEventArm : public EventArm<Derived, kType> {
 public:
  // Seconds for which a condition must last before the event state changes.
  BACnetPrimitiveUINT timeDelay;
  Number lowLimit;
  Number highLimit;
  // How far a value must come back inside a limit before the alarm ends. With highLimit 80 and
  // deadband 2, an alarm raised above 80 lasts until the value drops below 78.
  Deadband deadband;
};

// Alarms when the monitored bits, after masking, equal a listed value. With bitmask 1100 a
// monitored 1011 is compared as 1000, so an entry of 1000 matches.
class BACnetEventParameterChangeOfBitstring
    : public EventArm<BACnetEventParameterChangeOfBitstring, EventType::changeOfBitstring> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetPrimitiveBitSTRING bitmask;
  BACnetSequenceOf<BACnetPrimitiveBitSTRING> listOfBitstringValues;
};

// Alarms while the monitored state equals a listed one. An entry carries its own kind of state, so
// it must be of the monitored property's kind to match.
class BACnetEventParameterChangeOfState : public EventArm<BACnetEventParameterChangeOfState, EventType::changeOfState> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetSequenceOf<BACnetPropertyStates> listOfValues;
};

// Reports movement instead of an abnormal state. With an increment of 0.5, a move from 20.0 to
// 20.4 is not reported, but one to 20.5 is.
class BACnetEventParameterChangeOfValue : public EventArm<BACnetEventParameterChangeOfValue, EventType::changeOfValue> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetEventParameterChangeOfValueCovCriteria covCriteria;
};

// Alarms when the commanded value and the one found through feedbackPropertyReference stay
// different for timeDelay.
class BACnetEventParameterCommandFailure
    : public EventArm<BACnetEventParameterCommandFailure, EventType::commandFailure> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetDeviceObjectPropertyReference feedbackPropertyReference;
};

// The limits move with the setpoint found through setpointReference. At setpoint 21, with
// lowDiffLimit 2 and highDiffLimit 3, the normal range is 19 to 24; a deadband of 0.5 ends a high
// alarm below 23.5.
class BACnetEventParameterFloatingLimit : public EventArm<BACnetEventParameterFloatingLimit, EventType::floatingLimit> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetDeviceObjectPropertyReference setpointReference;
  BACnetPrimitiveREAL lowDiffLimit;
  BACnetPrimitiveREAL highDiffLimit;
  BACnetPrimitiveREAL deadband;
};

class BACnetEventParameterOutOfRange : public OutOfRangeEventArm<BACnetEventParameterOutOfRange, EventType::outOfRange,
                                                                 BACnetPrimitiveREAL, BACnetPrimitiveREAL> {
 public:
  static const Schema kSchema;
};

class BACnetEventParameterDoubleOutOfRange
    : public OutOfRangeEventArm<BACnetEventParameterDoubleOutOfRange, EventType::doubleOutOfRange,
                                BACnetPrimitiveDOUBLE, BACnetPrimitiveDOUBLE> {
 public:
  static const Schema kSchema;
};

// The limits are signed, but the deadband is a distance and so unsigned. With lowLimit -10 and
// deadband 3, a low alarm ends above -7.
class BACnetEventParameterSignedOutOfRange
    : public OutOfRangeEventArm<BACnetEventParameterSignedOutOfRange, EventType::signedOutOfRange, BACnetPrimitiveINT,
                                BACnetPrimitiveUINT> {
 public:
  static const Schema kSchema;
};

// Code that works out highLimit - deadband must mind unsigned wrap-around: in 32 bits, 5 - 8 gives
// 4294967293.
class BACnetEventParameterUnsignedOutOfRange
    : public OutOfRangeEventArm<BACnetEventParameterUnsignedOutOfRange, EventType::unsignedOutOfRange,
                                BACnetPrimitiveUINT, BACnetPrimitiveUINT> {
 public:
  static const Schema kSchema;
};

// The two lists lead to different event states: one to a life safety alarm, the other to a plain
// off-normal.
class BACnetEventParameterChangeOfLifeSafety
    : public EventArm<BACnetEventParameterChangeOfLifeSafety, EventType::changeOfLifeSafety> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetSequenceOf<BACnetLifeSafetyState> listOfLifeSafetyAlarmValues;
  BACnetSequenceOf<BACnetLifeSafetyState> listOfAlarmValues;
  BACnetDeviceObjectPropertyReference modePropertyReference;
};

// Counts records instead of time, hence no timeDelay. With previousNotificationCount 100 and
// notificationThreshold 20, the next notification is due at a count of 120.
class BACnetEventParameterBufferReady : public EventArm<BACnetEventParameterBufferReady, EventType::bufferReady> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT notificationThreshold;
  BACnetPrimitiveUINT previousNotificationCount;
};

// Without a deadband, a value that is back on the limit is normal again: with highLimit 50, 51
// alarms and 50 does not.
class BACnetEventParameterUnsignedRange : public EventArm<BACnetEventParameterUnsignedRange, EventType::unsignedRange> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetPrimitiveUINT lowLimit;
  BACnetPrimitiveUINT highLimit;
};

// An access event is momentary, so there is no delay. The time reference tells a repeat of the
// same event from the earlier one.
class BACnetEventParameterAccessEvent : public EventArm<BACnetEventParameterAccessEvent, EventType::accessEvent> {
 public:
  static const Schema kSchema;

  BACnetSequenceOf<BACnetAccessEvent> listOfAccessEvents;
  BACnetDeviceObjectPropertyReference accessEventTimeReference;
};

class BACnetEventParameterChangeOfCharacterstring
    : public EventArm<BACnetEventParameterChangeOfCharacterstring, EventType::changeOfCharacterstring> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetSequenceOf<BACnetPrimitiveCharSTRING> listOfAlarmValues;
};

// selectedFlags works as a mask: a flag that is set but not selected raises no alarm.
class BACnetEventParameterChangeOfStatusFlags
    : public EventArm<BACnetEventParameterChangeOfStatusFlags, EventType::changeOfStatusFlags> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetStatusFlags selectedFlags;
};

class BACnetEventParameterChangeOfDiscreteValue
    : public EventArm<BACnetEventParameterChangeOfDiscreteValue, EventType::changeOfDiscreteValue> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
};

// The time reference reveals an update that leaves the timer in the same state.
class BACnetEventParameterChangeOfTimer : public EventArm<BACnetEventParameterChangeOfTimer, EventType::changeOfTimer> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT timeDelay;
  BACnetSequenceOf<BACnetTimerState> alarmValues;
  BACnetDeviceObjectPropertyReference updateTimeReference;
};

// No algorithm. It is always valid.
class BACnetEventParameterNone : public EventArm<BACnetEventParameterNone, EventType::none> {
 public:
  static const Schema kSchema;

  // Marks the new, empty arm valid without waiting for a call to Revalidate.
  BACnetEventParameterNone() { Reset(); }
};

}  // namespace QVRBACnetStack
