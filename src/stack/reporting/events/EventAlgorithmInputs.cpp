/*
 * Stores the inputs that event algorithms need besides the monitored value, and filters out those
 * that cannot be used. Nothing is evaluated here: subclasses find the inputs in the protected
 * fields, where an empty optional means that the input is not available.
 */
#include "stack/reporting/events/EventAlgorithmInputs.h"

namespace QVRBACnetStack {
namespace {

bool HasDateAndTime(const BACnetDateTime& time) { return time.GetDate().IsValid() && time.GetTime().IsValid(); }

}  // namespace

void BACnetFloatingLimitEventAlgorithm::SetDiffLimits(float low, float high) {
  lowDiffLimit_ = low;
  highDiffLimit_ = high;
}

void BACnetBufferReadyEventAlgorithm::SetCounts(uint32_t previous, uint32_t current) {
  // Gives the optional previous count a value, which SetCurrentCount alone does not do.
  previousCount_ = previous;
  currentCount_ = current;
}

bool BACnetCommandFailureEventAlgorithm::SetFeedbackValue(const BACnetAbstractSyntaxType& value) {
  if (!value.IsValid()) return Log().Error("feedbackValue is not valid");
  // The copy is checked before it replaces feedbackValue_, so a failed clone costs nothing that
  // was stored.
  auto copy = CloneOf(value);
  if (!copy || !copy->IsValid()) return Log().Error("failed to clone the feedbackValue");
  feedbackValue_ = std::move(copy);
  return true;
}

void BACnetAccessEventEventAlgorithm::SetAccessEventAndTime(uint32_t accessEventTag, const BACnetDateTime& time) {
  SetAccessEvent(accessEventTag);
  accessEventTime_ = time;
}

void BACnetAccessEventEventAlgorithm::SetAccessCredential(std::optional<uint32_t> deviceInstance,
                                                          BACnetObjectIdentifier credential) {
  credentialDevice_ = deviceInstance;
  credential_ = credential;
}

void BACnetChangeOfTimerEventAlgorithm::SetUpdateTime(const BACnetDateTime& time) {
  // Cleared first, so that an unusable time leaves no update time instead of the one from an
  // earlier call.
  updateTime_.reset();
  if (HasDateAndTime(time) && !time.IsPattern()) updateTime_ = time;
}

void BACnetChangeOfTimerEventAlgorithm::SetTimerTransitionValues(std::optional<TimerTransition> lastStateChange,
                                                                 std::optional<uint32_t> initialTimeout,
                                                                 const std::optional<BACnetDateTime>& expirationTime) {
  lastStateChange_ = lastStateChange;
  initialTimeout_ = initialTimeout;
  expirationTime_.reset();
  // Unlike the update time, an expiration time is not tested for being a pattern.
  if (expirationTime && HasDateAndTime(*expirationTime)) expirationTime_ = expirationTime;
}

}  // namespace QVRBACnetStack
