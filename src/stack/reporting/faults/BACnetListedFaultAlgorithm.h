#pragma once

#include "stack/reporting/faults/BACnetFaultAlgorithm.h"

namespace QVRBACnetStack {

// FAULT_LISTED: faults-listed while the monitored list has entries. Another set of entries is a new fault.
class BACnetListedFaultAlgorithm : public BACnetFaultAlgorithm {
 public:
  static bool IsFaultListEmpty(const BACnetAbstractSyntaxType& list);
  // The order of enumerated faults does not count, but how often each is listed does.
  static bool AreFaultListsEqual(const BACnetAbstractSyntaxType& left, const BACnetAbstractSyntaxType& right);

  FaultType GetFaultType() const override { return FaultType::faultListed; }
  void Reset() override { *this = {}; }

  bool CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const override;
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;
  bool CreateEventValues(EventValues& eventValues) const override;

  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;
  bool HasPropertyReference() const override { return true; }
  bool SetAlgorithmPropertyReference(const BACnetDeviceObjectPropertyReference& reference) override;
  const BACnetDeviceObjectPropertyReference& GetFaultListReference() const { return reference_; }

 private:
  std::optional<BACnetAbstractSyntaxType> latestList_;
  std::optional<BACnetAbstractSyntaxType> reportedFaults_;
};

}  // namespace QVRBACnetStack
