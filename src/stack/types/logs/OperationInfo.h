#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/EventEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// The essential parameters of an AcknowledgeAlarm request, as a value of their own.
class BACnetAcknowledgeAlarmInfo : public Constructed<BACnetAcknowledgeAlarmInfo> {
 public:
  static const Schema kSchema;

 private:
  BACnetEventState eventStateAcknowledged_;
  BACnetTimeStamp timestamp_;
};

// The essential parameters of a LifeSafetyOperation request, as a value of their own.
class BACnetLifeSafetyOperationInfo : public Constructed<BACnetLifeSafetyOperationInfo> {
 public:
  static const Schema kSchema;

 private:
  BACnetPrimitiveUINT requestingProcessIdentifier_;
  BACnetLifeSafetyOperation request_;
};

}  // namespace QVRBACnetStack
