#pragma once

#include <variant>

#include "stack/reporting/faults/BACnetFaultAlgorithm.h"

namespace QVRBACnetStack {

// A REAL, an Unsigned, an INTEGER or a Double. Numbers of different datatypes are never converted: a comparison of
// them is logged, and false.
struct OutOfRangeValue {
  // Nothing for a value of any other class.
  static std::optional<OutOfRangeValue> From(const BACnetObjectBase* value);
  // Null when memory runs out.
  std::unique_ptr<BACnetObjectBase> ToPrimitive() const;
  Datatype GetDatatype() const;

  bool operator<(const OutOfRangeValue& other) const;
  bool operator<=(const OutOfRangeValue& other) const;

  // 0, of the same datatype.
  OutOfRangeValue Zero() const;

  std::variant<float, uint32_t, int32_t, double> number;
};

// FAULT_OUT_OF_RANGE: a number must lie between two limits, both included. They are the object's Fault_Low_Limit and
// Fault_High_Limit.
class BACnetOutOfRangeFaultAlgorithm : public BACnetFaultAlgorithm {
 public:
  FaultType GetFaultType() const override { return FaultType::faultOutOfRange; }
  // The limits keep their datatypes, with the value 0; the algorithm has no parameters until it is given new ones.
  void Reset() override;

  bool CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const override;
  bool SetMonitoredValue(const BACnetAbstractSyntaxType& value, ObjectType type) override;
  bool HasConfigurationError() const override;
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;
  bool CreateEventValues(EventValues& eventValues) const override;

  PropertyResult GetProperty(const PropertyRead& read) const override;
  // The host has to accept a new limit.
  PropertyResult SetProperty(const ObjectContext& context, const PropertyWrite& write) override;

  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;

 private:
  Reliability Judge(const OutOfRangeValue& value) const;

  Datatype limitsDatatype_ = Datatype::none;  // until there are parameters
  OutOfRangeValue minimum_;
  OutOfRangeValue maximum_;
  std::optional<OutOfRangeValue> monitoredValue_;
};

}  // namespace QVRBACnetStack
