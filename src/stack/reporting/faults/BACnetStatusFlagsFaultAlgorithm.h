/*
 * Declares the fault algorithm that follows a single bit of a referenced status-flags property, so
 * its one parameter is that reference.
 */
#pragma once

#include "stack/reporting/faults/BACnetFaultAlgorithm.h"

namespace QVRBACnetStack {

// FAULT_STATUS_FLAGS: member-fault while the monitored status flags have FAULT set.
class BACnetStatusFlagsFaultAlgorithm : public BACnetFaultAlgorithm {
 public:
  FaultType GetFaultType() const override { return FaultType::faultStatusFlags; }
  // Assigning a default-constructed object resets the base class part too, so the reference and
  // the reliability state go together.
  void Reset() override { *this = {}; }

  bool CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const override;
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;
  bool CreateEventValues(EventValues& eventValues) const override;

  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;
  bool HasPropertyReference() const override { return true; }
  bool SetAlgorithmPropertyReference(const BACnetDeviceObjectPropertyReference& reference) override;
  const BACnetDeviceObjectPropertyReference& GetStatusFlagsReference() const { return reference_; }
};

}  // namespace QVRBACnetStack
