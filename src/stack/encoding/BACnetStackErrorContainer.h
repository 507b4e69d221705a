#pragma once

#include <cstdint>

#include "stack/encoding/ErrorCodes.h"

namespace QVRBACnetStack {

enum class OutcomeKind : uint8_t { error, abort, reject };

// What went wrong in one operation, in the terms of the Error, Abort or Reject PDU that may answer it. It also
// carries the state that bounds the decoding of one message. Recording an outcome replaces the previous one.
class BACnetStackErrorContainer {
 public:
  static constexpr uint8_t kMaxNestingDepth = 32;
  static constexpr uint32_t kMaxReadAccessSpecificationReferences = 4096;
  static constexpr uint32_t kMaxReadAccessResults = 16250;

  // Forgets the outcome; the decoding state stays.
  void Clear() { outcome_ = {}; }
  bool SetError(ErrorClass errorClass, ErrorCode code);
  bool SetChangeListError(ErrorClass errorClass, ErrorCode code, uint32_t firstFailedElementNumber);
  bool SetAbort(AbortReason reason);
  bool SetReject(RejectReason reason);
  // parameter-out-of-range, marked as coming from a character set that clause 20.2.9 does not define.
  bool SetReservedCharacterSetReject();

  bool IsSet() const { return outcome_.isSet; }
  OutcomeKind GetKind() const { return outcome_.kind; }
  // The error code, abort reason or reject reason as a number; the next three give it its type.
  uint16_t GetCode() const { return outcome_.code; }
  ErrorCode GetErrorCode() const { return static_cast<ErrorCode>(outcome_.code); }
  AbortReason GetAbortReason() const { return static_cast<AbortReason>(outcome_.code); }
  RejectReason GetRejectReason() const { return static_cast<RejectReason>(outcome_.code); }
  ErrorClass GetErrorClass() const { return outcome_.errorClass; }
  bool HasFirstFailedElementNumber() const { return outcome_.hasFirstFailedElement; }
  uint32_t GetFirstFailedElementNumber() const { return outcome_.firstFailedElementNumber; }

  bool IsError(ErrorClass errorClass, ErrorCode code) const;
  bool IsAbort(AbortReason reason) const;
  bool IsReject(RejectReason reason) const;
  bool IsUndefinedEnumerationReject() const { return IsReject(RejectReason::undefinedEnumeration); }
  bool IsReservedCharacterSetReject() const { return outcome_.isSet && outcome_.reservedCharacterSet; }

  // Typed values decoded inside one another. EnterNesting answers false at kMaxNestingDepth.
  bool EnterNesting();
  void LeaveNesting();
  uint8_t GetNestingDepth() const { return nestingDepth_; }

  // Counted over one whole message (see DecodeBudgetGuard); the sums saturate.
  void AddReadAccessSpecificationReferences(uint32_t count);
  void AddReadAccessResults(uint32_t count);
  uint32_t GetReadAccessSpecificationReferenceCount() const { return readAccessSpecificationReferences_; }
  uint32_t GetReadAccessResultCount() const { return readAccessResults_; }
  void CopyBudgets(const BACnetStackErrorContainer& other);

  bool IsLenientDateTime() const { return lenientDateTime_; }

 private:
  friend class DecodeBudgetGuard;
  friend class LenientDateTimeGuard;

  struct Outcome {
    bool isSet = false;
    OutcomeKind kind = OutcomeKind::error;
    uint16_t code = 0;
    ErrorClass errorClass{};
    uint32_t firstFailedElementNumber = 0;
    bool hasFirstFailedElement = false;
    bool reservedCharacterSet = false;
  };

  Outcome outcome_;
  uint8_t nestingDepth_ = 0;
  bool lenientDateTime_ = false;
  uint16_t budgetScopeDepth_ = 0;
  uint32_t readAccessSpecificationReferences_ = 0;
  uint32_t readAccessResults_ = 0;
};

// A scope of the decode budgets. Only the outermost one resets the counters, so they run over a whole message.
class DecodeBudgetGuard {
 public:
  explicit DecodeBudgetGuard(BACnetStackErrorContainer& error);
  DecodeBudgetGuard(const DecodeBudgetGuard&) = delete;
  DecodeBudgetGuard& operator=(const DecodeBudgetGuard&) = delete;
  ~DecodeBudgetGuard();

 private:
  BACnetStackErrorContainer& error_;
};

// While it lives, Date and Time keep octets outside their ranges instead of rejecting them.
class LenientDateTimeGuard {
 public:
  explicit LenientDateTimeGuard(BACnetStackErrorContainer& error);
  LenientDateTimeGuard(const LenientDateTimeGuard&) = delete;
  LenientDateTimeGuard& operator=(const LenientDateTimeGuard&) = delete;
  ~LenientDateTimeGuard();

 private:
  BACnetStackErrorContainer& error_;
  bool wasLenient_;
};

}  // namespace QVRBACnetStack
