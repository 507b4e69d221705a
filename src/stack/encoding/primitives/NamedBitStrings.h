#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"

namespace QVRBACnetStack {

// Bit strings whose bits have names (clause 21). They code, compare and clone as plain bit strings, and accept any
// length: a holder that needs kBitCount bits checks that itself.

class BACnetStatusFlags : public BACnetPrimitiveBitSTRING {
 public:
  enum Bit : size_t { inAlarm, fault, overridden, outOfService };
  static constexpr size_t kBitCount = 4;

  using BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING;
  BACnetStatusFlags(bool isInAlarm, bool isFault, bool isOverridden, bool isOutOfService) {
    SetValue({isInAlarm, isFault, isOverridden, isOutOfService});
  }
};

class BACnetEventTransitionBits : public BACnetPrimitiveBitSTRING {
 public:
  enum Bit : size_t { toOffnormal, toFault, toNormal };
  static constexpr size_t kBitCount = 3;

  using BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING;
  BACnetEventTransitionBits(bool offnormal, bool fault, bool normal) { SetValue({offnormal, fault, normal}); }
};

class BACnetLogStatus : public BACnetPrimitiveBitSTRING {
 public:
  enum Bit : size_t { logDisabled, bufferPurged, logInterrupted };
  static constexpr size_t kBitCount = 3;

  using BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING;
  BACnetLogStatus(bool disabled, bool purged, bool interrupted) { SetValue({disabled, purged, interrupted}); }
};

class BACnetDaysOfWeek : public BACnetPrimitiveBitSTRING {
 public:
  enum Bit : size_t { monday, tuesday, wednesday, thursday, friday, saturday, sunday };
  static constexpr size_t kBitCount = 7;

  using BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING;
};

// Bit n stands for command priority n + 1.
class BACnetPriorityFilterBitString : public BACnetPrimitiveBitSTRING {
 public:
  static constexpr size_t kBitCount = 16;

  using BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING;
};

}  // namespace QVRBACnetStack
