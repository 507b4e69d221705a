// Building the event values of a CHANGE_OF_RELIABILITY notification (clause 13.2.5.3).

#pragma once

#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"

namespace QVRBACnetStack {

using ChangeOfReliability = BACnetNotificationParametersChangeOfReliability;

constexpr bool IsFault(Reliability reliability) { return reliability != Reliability::noFaultDetected; }

// Without property values. IN_ALARM and FAULT follow the reliability: the object's own flags are those from before the
// transition.
std::unique_ptr<ChangeOfReliability> MakeChangeOfReliability(Reliability reliability, bool overridden,
                                                             bool outOfService, const LogSite& site = {});

// For a fault that no fault algorithm describes. A value that is not valid is left out.
std::unique_ptr<ChangeOfReliability> CreateChangeOfReliabilityEventValues(Reliability reliability,
                                                                          const BACnetAbstractSyntaxType& value,
                                                                          const BACnetAbstractSyntaxType* statusFlags,
                                                                          PropertyId property);

}  // namespace QVRBACnetStack
