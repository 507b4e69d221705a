#include "stack/encoding/BACnetStackErrorContainer.h"

#include <limits>

namespace QVRBACnetStack {
namespace {

uint32_t AddSaturating(uint32_t total, uint32_t count) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  return count > kMax - total ? kMax : total + count;
}

}  // namespace

bool BACnetStackErrorContainer::SetError(ErrorClass errorClass, ErrorCode code) {
  outcome_ = {.isSet = true, .kind = OutcomeKind::error, .code = static_cast<uint16_t>(code), .errorClass = errorClass};
  return true;
}

bool BACnetStackErrorContainer::SetChangeListError(ErrorClass errorClass, ErrorCode code,
                                                   uint32_t firstFailedElementNumber) {
  SetError(errorClass, code);
  outcome_.firstFailedElementNumber = firstFailedElementNumber;
  outcome_.hasFirstFailedElement = true;
  return true;
}

bool BACnetStackErrorContainer::SetAbort(AbortReason reason) {
  outcome_ = {.isSet = true, .kind = OutcomeKind::abort, .code = static_cast<uint16_t>(reason)};
  return true;
}

bool BACnetStackErrorContainer::SetReject(RejectReason reason) {
  outcome_ = {.isSet = true, .kind = OutcomeKind::reject, .code = static_cast<uint16_t>(reason)};
  return true;
}

bool BACnetStackErrorContainer::SetReservedCharacterSetReject() {
  SetReject(RejectReason::parameterOutOfRange);
  outcome_.reservedCharacterSet = true;
  return true;
}

bool BACnetStackErrorContainer::IsError(ErrorClass errorClass, ErrorCode code) const {
  return IsSet() && GetKind() == OutcomeKind::error && GetErrorClass() == errorClass && GetErrorCode() == code;
}

bool BACnetStackErrorContainer::IsAbort(AbortReason reason) const {
  return IsSet() && GetKind() == OutcomeKind::abort && GetAbortReason() == reason;
}

bool BACnetStackErrorContainer::IsReject(RejectReason reason) const {
  return IsSet() && GetKind() == OutcomeKind::reject && GetRejectReason() == reason;
}

bool BACnetStackErrorContainer::EnterNesting() {
  if (nestingDepth_ >= kMaxNestingDepth) return false;
  ++nestingDepth_;
  return true;
}

void BACnetStackErrorContainer::LeaveNesting() {
  if (nestingDepth_ > 0) --nestingDepth_;
}

void BACnetStackErrorContainer::AddReadAccessSpecificationReferences(uint32_t count) {
  readAccessSpecificationReferences_ = AddSaturating(readAccessSpecificationReferences_, count);
}

void BACnetStackErrorContainer::AddReadAccessResults(uint32_t count) {
  readAccessResults_ = AddSaturating(readAccessResults_, count);
}

void BACnetStackErrorContainer::CopyBudgets(const BACnetStackErrorContainer& other) {
  readAccessSpecificationReferences_ = other.readAccessSpecificationReferences_;
  readAccessResults_ = other.readAccessResults_;
}

DecodeBudgetGuard::DecodeBudgetGuard(BACnetStackErrorContainer& error) : error_(error) {
  if (error_.budgetScopeDepth_ == 0) {
    error_.readAccessSpecificationReferences_ = 0;
    error_.readAccessResults_ = 0;
  }
  if (error_.budgetScopeDepth_ < std::numeric_limits<uint16_t>::max()) ++error_.budgetScopeDepth_;
}

DecodeBudgetGuard::~DecodeBudgetGuard() {
  if (error_.budgetScopeDepth_ > 0) --error_.budgetScopeDepth_;
}

LenientDateTimeGuard::LenientDateTimeGuard(BACnetStackErrorContainer& error)
    : error_(error), wasLenient_(error.lenientDateTime_) {
  error_.lenientDateTime_ = true;
}

LenientDateTimeGuard::~LenientDateTimeGuard() { error_.lenientDateTime_ = wasLenient_; }

}  // namespace QVRBACnetStack
