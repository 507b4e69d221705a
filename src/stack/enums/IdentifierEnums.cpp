#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

bool BACnetPropertyIdentifier::IsEventReportingProperty(PropertyId property) {
  using enum PropertyId;
  static constexpr PropertyId kEventReporting[] = {ackedTransitions,
                                                   alarmValue,
                                                   alarmValues,
                                                   notificationClass,
                                                   deadband,
                                                   errorLimit,
                                                   eventEnable,
                                                   eventState,
                                                   faultValues,
                                                   feedbackValue,
                                                   highLimit,
                                                   limitEnable,
                                                   lowLimit,
                                                   notifyType,
                                                   reliability,
                                                   timeDelay,
                                                   eventTimeStamps,
                                                   notificationThreshold,
                                                   recordsSinceNotification,
                                                   lifeSafetyAlarmValues,
                                                   lastNotifyRecord,
                                                   accessAlarmEvents,
                                                   accessTransactionEvents,
                                                   bitMask,
                                                   eventMessageTexts,
                                                   eventMessageTextsConfig,
                                                   eventDetectionEnable,
                                                   eventAlgorithmInhibit,
                                                   eventAlgorithmInhibitRef,
                                                   timeDelayNormal,
                                                   reliabilityEvaluationInhibit,
                                                   faultHighLimit,
                                                   faultLowLimit,
                                                   lowDiffLimit};
  return std::ranges::find(kEventReporting, property) != std::end(kEventReporting);
}

}  // namespace QVRBACnetStack
