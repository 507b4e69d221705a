#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/EventEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// What an audit record keeps of an AcknowledgeAlarm request.
class BACnetAcknowledgeAlarmInfo : public Constructed<BACnetAcknowledgeAlarmInfo> {
 public:
  static const Schema kSchema;

 private:
  BACnetEventState eventStateAcknowledged_;
  BACnetTimeStamp timestamp_;
};

// What an audit record keeps of a LifeSafetyOperation request.
class BACnetLifeSafetyOperationInfo : public Constructed<BACnetLifeSafetyOperationInfo> {
 public:
  static const Schema kSchema;

 private:
  BACnetPrimitiveUINT requestingProcessIdentifier_;
  BACnetLifeSafetyOperation request_;
};

}  // namespace QVRBACnetStack
