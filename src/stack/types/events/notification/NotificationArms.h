// The event values that are plain rows of fields. To build one, set its fields and call Revalidate.

#pragma once

#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/AccessEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// The four out-of-range arms differ only in the types of their numbers.
template <class Derived, EventType kType, class Number, class Deadband>
class OutOfRangeNotificationArm : public NotificationArm<Derived, kType> {
 public:
  Number exceedingValue;
  BACnetStatusFlags statusFlags;
  Deadband deadband;
  Number exceededLimit;
};

class BACnetNotificationParametersChangeOfBitstring
    : public NotificationArm<BACnetNotificationParametersChangeOfBitstring, EventType::changeOfBitstring> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveBitSTRING referencedBitstring;
  BACnetStatusFlags statusFlags;
};

class BACnetNotificationParametersChangeOfState
    : public NotificationArm<BACnetNotificationParametersChangeOfState, EventType::changeOfState> {
 public:
  static const Schema kSchema;

  BACnetPropertyStates newState;
  BACnetStatusFlags statusFlags;
};

class BACnetNotificationParametersFloatingLimit
    : public NotificationArm<BACnetNotificationParametersFloatingLimit, EventType::floatingLimit> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveREAL referenceValue;
  BACnetStatusFlags statusFlags;
  BACnetPrimitiveREAL setpointValue;
  BACnetPrimitiveREAL errorLimit;
};

class BACnetNotificationParametersOutOfRange
    : public OutOfRangeNotificationArm<BACnetNotificationParametersOutOfRange, EventType::outOfRange,
                                       BACnetPrimitiveREAL, BACnetPrimitiveREAL> {
 public:
  static const Schema kSchema;
};

class BACnetNotificationParametersDoubleOutOfRange
    : public OutOfRangeNotificationArm<BACnetNotificationParametersDoubleOutOfRange, EventType::doubleOutOfRange,
                                       BACnetPrimitiveDOUBLE, BACnetPrimitiveDOUBLE> {
 public:
  static const Schema kSchema;
};

class BACnetNotificationParametersSignedOutOfRange
    : public OutOfRangeNotificationArm<BACnetNotificationParametersSignedOutOfRange, EventType::signedOutOfRange,
                                       BACnetPrimitiveINT, BACnetPrimitiveUINT64> {
 public:
  static const Schema kSchema;
};

class BACnetNotificationParametersUnsignedOutOfRange
    : public OutOfRangeNotificationArm<BACnetNotificationParametersUnsignedOutOfRange, EventType::unsignedOutOfRange,
                                       BACnetPrimitiveUINT64, BACnetPrimitiveUINT64> {
 public:
  static const Schema kSchema;
};

class BACnetNotificationParametersChangeOfLifeSafety
    : public NotificationArm<BACnetNotificationParametersChangeOfLifeSafety, EventType::changeOfLifeSafety> {
 public:
  static const Schema kSchema;

  BACnetLifeSafetyState newState;
  BACnetLifeSafetyMode newMode;
  BACnetStatusFlags statusFlags;
  BACnetLifeSafetyOperation operationExpected;
};

class BACnetNotificationParametersBufferReady
    : public NotificationArm<BACnetNotificationParametersBufferReady, EventType::bufferReady> {
 public:
  static const Schema kSchema;

  BACnetDeviceObjectPropertyReference bufferProperty;
  BACnetPrimitiveUINT previousNotification;
  BACnetPrimitiveUINT currentNotification;
};

class BACnetNotificationParametersUnsignedRange
    : public NotificationArm<BACnetNotificationParametersUnsignedRange, EventType::unsignedRange> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveUINT64 exceedingValue;
  BACnetStatusFlags statusFlags;
  BACnetPrimitiveUINT64 exceededLimit;
};

class BACnetNotificationParametersAccessEvent
    : public NotificationArm<BACnetNotificationParametersAccessEvent, EventType::accessEvent> {
 public:
  static const Schema kSchema;

  bool HasOutOfRangeDateOrTime() const override { return accessEventTime.IsOutOfRange(); }

  BACnetAccessEvent accessEvent;
  BACnetStatusFlags statusFlags;
  BACnetPrimitiveUINT accessEventTag;
  BACnetTimeStamp accessEventTime;
  BACnetDeviceObjectReference accessCredential;
  // Optional: present while valid.
  BACnetAuthenticationFactor authenticationFactor;
};

class BACnetNotificationParametersChangeOfCharacterstring
    : public NotificationArm<BACnetNotificationParametersChangeOfCharacterstring, EventType::changeOfCharacterstring> {
 public:
  static const Schema kSchema;

  BACnetPrimitiveCharSTRING changedValue;
  BACnetStatusFlags statusFlags;
  BACnetPrimitiveCharSTRING alarmValue;
};

class BACnetNotificationParametersChangeOfTimer
    : public NotificationArm<BACnetNotificationParametersChangeOfTimer, EventType::changeOfTimer> {
 public:
  static const Schema kSchema;

  bool HasOutOfRangeDateOrTime() const override { return updateTime.IsOutOfRange() || expirationTime.IsOutOfRange(); }

  BACnetTimerState newState;
  BACnetStatusFlags statusFlags;
  BACnetDateTime updateTime;
  // Optional: present while valid.
  BACnetTimerTransition lastStateChange;
  BACnetPrimitiveUINT initialTimeout;
  BACnetDateTime expirationTime;
};

}  // namespace QVRBACnetStack
