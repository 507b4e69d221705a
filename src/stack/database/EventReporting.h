// Where the objects of a device meet their event reporting: what they tell its algorithms, and what it asks of them.

#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/enums/EventEnums.h"
#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

class BACnetDeviceObjectReference;
class BACnetStackAlarmAndEventObject;

// The reporting of an object: an Event Enrollment's own state, else the intrinsic one. Null when there is none.
BACnetStackAlarmAndEventObject* GetAlarmAndEventTarget(const BACnetDBDevice& device, BACnetObjectIdentifier object);

// What the object's state answers, whether or not a peer may read the property. Empty when it gives nothing.
BACnetAbstractSyntaxType ReadFromObjectState(const ObjectContext& context, PropertyId property);

// Reliability

// A fault that the object's state has found (see ReliabilitySource), else the host's Reliability.
Reliability GetReliabilityForEvaluation(const ObjectContext& context);
// The object reports intrinsically, and its Reliability_Evaluation_Inhibit is TRUE.
bool IsReliabilityEvaluationInhibited(const ObjectContext& context);

struct FirstStageReliability {
  Reliability reliability;
  bool setAtHost;  // while the evaluation is inhibited and the object is out of service
};
FirstStageReliability FindFirstStageReliability(const ObjectContext& context,
                                                const BACnetStackAlarmAndEventObject& state);

// The inputs of algorithms. An object without such an algorithm ignores them.

// Notification_Threshold, Records_Since_Notification and Last_Notify_Record are then the algorithm's, not the log's.
bool HasBufferReadyAlgorithm(const ObjectContext& log);
// A write has moved the log's Total_Record_Count.
void AdjustBufferReadyAlgorithm(const ObjectContext& log, uint32_t previousCount, uint32_t newCount);

void FeedLifeSafetyAlgorithms(const ObjectContext& context, uint32_t mode, std::optional<uint32_t> operationExpected);

// To the Access Point's own algorithm, and to that of every Event Enrollment that monitors its Access_Event.
void SetAccessEventContext(const ObjectContext& accessPoint, uint32_t accessEventTag, const BACnetDateTime& time,
                           const BACnetDeviceObjectReference& credential);

}  // namespace QVRBACnetStack
