/*
 * Answers reads and writes of the object's event reporting properties. Those held by the object
 * itself are handled first; the rest are offered to the common reporting properties, then the
 * event algorithm, then the fault algorithm, until one does not decline. ReadGenerated comes
 * before GetProperty for the values that need the object's context: the first-stage reliability
 * and a log's record count.
 */
#include "stack/database/EventReporting.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"

namespace QVRBACnetStack {
namespace {

PropertyResult WriteFlag(const PropertyWrite& write, BACnetStackAlarmAndEventObject& state,
                         void (BACnetStackAlarmAndEventObject::*setter)(bool)) {
  // The type is checked before the setter runs, so a refused write changes nothing.
  const auto* flag = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!flag) return write.Refuse(ErrorCode::invalidDataType);
  (state.*setter)(flag->GetValue());
  return PropertyResult::served;
}

// A log does not tell its algorithm of every record.
void RefreshRecordCount(const ObjectContext& log, BACnetBufferReadyEventAlgorithm* algorithm) {
  if (!algorithm) return;
  const BACnetAbstractSyntaxType value = ReadFromObjectState(log, PropertyId::totalRecordCount);
  // If the count cannot be read as an unsigned number, the algorithm keeps the one it had.
  if (const auto* count = value.GetAs<BACnetPrimitiveUINT>()) algorithm->SetCurrentCount(count->GetValue());
}

}  // namespace

PropertyResult BACnetStackAlarmAndEventObject::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  if (read.property == PropertyId::reliability) {
    const FirstStageReliability firstStage = FindFirstStageReliability(context, *this);
    return read.Answer<BACnetReliability>(GetReliability(firstStage.reliability, firstStage.setAtHost));
  }
  if (read.property == PropertyId::recordsSinceNotification) {
    // The count must be refreshed before GetProperty, which may pass the read on to this same
    // algorithm.
    RefreshRecordCount(context, GetEventAlgorithm<BACnetBufferReadyEventAlgorithm>());
  }
  return GetProperty(read);
}

PropertyResult BACnetStackAlarmAndEventObject::GetProperty(const PropertyRead& read) const {
  switch (read.property) {
    case PropertyId::eventState:
      return read.Answer<BACnetEventState>(GetEventState());
    case PropertyId::reliability:
      // Without a context the first stage is unknown and taken as no fault; configuration errors
      // and the fault algorithm still count.
      return read.Answer<BACnetReliability>(GetReliability(Reliability::noFaultDetected, false));
    case PropertyId::eventAlgorithmInhibit:
      return read.Answer<BACnetPrimitiveBOOL>(eventAlgorithmInhibit_);
    case PropertyId::reliabilityEvaluationInhibit:
      return read.Answer<BACnetPrimitiveBOOL>(reliabilityEvaluationInhibit_);
    default:
      break;
  }
  PropertyResult result = properties_.Read(read);
  // A refusal is not a decline: it ends the search, and the algorithms are not asked.
  if (result.IsDeclined() && eventAlgorithm_) result = eventAlgorithm_->GetProperty(read);
  if (result.IsDeclined() && faultAlgorithm_) result = faultAlgorithm_->GetProperty(read);
  return result;
}

PropertyResult BACnetStackAlarmAndEventObject::SetProperty(const ObjectContext& context, const PropertyWrite& write) {
  using Self = BACnetStackAlarmAndEventObject;
  // These flags have side effects beyond the stored value, so they must be caught before the
  // general write below.
  switch (write.property) {
    case PropertyId::eventDetectionEnable:
      return WriteFlag(write, *this, &Self::SetEventDetectionEnable);
    case PropertyId::eventAlgorithmInhibit:
      return WriteFlag(write, *this, &Self::SetEventAlgorithmInhibit);
    case PropertyId::reliabilityEvaluationInhibit:
      return WriteFlag(write, *this, &Self::SetReliabilityEvaluationInhibit);
    default:
      break;
  }
  PropertyResult result = properties_.Write(write);
  if (result.IsDeclined() && eventAlgorithm_) result = eventAlgorithm_->SetProperty(context, write);
  if (result.IsDeclined() && faultAlgorithm_) result = faultAlgorithm_->SetProperty(context, write);
  return result;
}

void BACnetStackAlarmAndEventObject::SetEventAlgorithmInhibit(bool inhibit) {
  // Writing the value already held must not restart a time delay that is running.
  if (std::exchange(eventAlgorithmInhibit_, inhibit) == inhibit) return;
  // Switching the inhibit off before the next evaluation does not cancel the return to normal.
  inhibitReturnPending_ |= inhibit;
  // A condition must hold for its whole time delay again (clause 13.2.2.1.5).
  if (GetEventState() == EventState::normal) ChangeEventState(EventState::normal);
}

void BACnetStackAlarmAndEventObject::SetReliabilityEvaluationInhibit(bool inhibit) {
  reliabilityEvaluationInhibit_ = inhibit;
  // The algorithm does not run while inhibited, so its last fault would otherwise stand.
  // Event_State is not touched here; the next pass takes it out of FAULT.
  if (inhibit && faultAlgorithm_) faultAlgorithm_->SetReliability(Reliability::noFaultDetected);
}

}  // namespace QVRBACnetStack
