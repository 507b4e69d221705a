#pragma once

#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"

namespace QVRBACnetStack {

// FAULT_EXTENDED: keeps the parameters of a vendor's own algorithm, and reports the fault that a subclass indicates.
// By itself it never finds one.
class BACnetExtendedFaultAlgorithm : public BACnetFaultAlgorithm {
 public:
  static constexpr unsigned kMaxParameters = 4096;

  FaultType GetFaultType() const override { return FaultType::faultExtended; }
  void Reset() override { *this = {}; }

  bool CanObjectPropertyBeMonitoredByFault(ObjectType, PropertyId) const override { return true; }
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;
  bool CreateEventValues(EventValues& eventValues) const override;

  bool SetExtendedFaultParameters(uint32_t vendorId, uint32_t extendedFaultType);
  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;
  bool AreFaultParametersUninitialized() const override { return !vendorId_; }

 protected:
  bool faultPresent_ = false;
  Reliability faultReliability_ = Reliability::unreliableOther;

  std::optional<uint16_t> vendorId_;
  uint32_t extendedFaultType_ = 0;
  BACnetSequenceOf<BACnetEventParameterExtendedParameter> parameters_;
};

}  // namespace QVRBACnetStack
