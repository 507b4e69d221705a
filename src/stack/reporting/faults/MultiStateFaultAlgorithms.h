// The algorithms that report multi-state-fault while the monitored value is one of a list of fault values.

#pragma once

#include <span>

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"

namespace QVRBACnetStack {

// Keeps the monitored value for the event values.
class MultiStateFaultAlgorithm : public BACnetFaultAlgorithm {
 public:
  bool CreateEventValues(EventValues& eventValues) const override;

 protected:
  void KeepMonitoredValue(const AlgorithmInput& input);

 private:
  BACnetAbstractSyntaxType monitoredValue_;
  std::optional<PropertyId> monitoredProperty_;
};

// Fault values that are numbers.
class FaultNumbers {
 public:
  static constexpr unsigned kCapacity = 64;

  // False when it is full.
  bool Append(uint32_t number);
  bool Contains(uint32_t number) const;
  std::span<const uint32_t> Get() const { return {numbers_.data(), count_}; }

 private:
  std::array<uint32_t, kCapacity> numbers_{};
  size_t count_ = 0;
};

// FAULT_LIFE_SAFETY. A change of mode while in fault is a new fault.
class BACnetLifeSafetyFaultAlgorithm : public MultiStateFaultAlgorithm {
 public:
  FaultType GetFaultType() const override { return FaultType::faultLifeSafety; }
  void Reset() override { *this = {}; }

  void SetMode(uint32_t mode) { mode_ = mode; }
  bool CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const override;
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;
  bool CreateEventValues(EventValues& eventValues) const override;

  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;
  bool HasPropertyReference() const override { return true; }
  bool SetAlgorithmPropertyReference(const BACnetDeviceObjectPropertyReference& reference) override;
  const BACnetDeviceObjectPropertyReference& GetModePropertyReference() const { return reference_; }

 private:
  FaultNumbers faultValues_;
  std::optional<uint32_t> mode_;
  std::optional<uint32_t> modeInFault_;
};

// FAULT_STATE. All its fault values are of one choice of BACnetPropertyStates.
class BACnetStateFaultAlgorithm : public MultiStateFaultAlgorithm {
 public:
  static bool HasUnsupportedIntegerValueState(const BACnetFaultParameterBase& arm);

  FaultType GetFaultType() const override { return FaultType::faultState; }
  void Reset() override { *this = {}; }

  bool CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const override;
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;

  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;
  bool AreFaultParametersUninitialized() const override { return !choice_ && !faultValues_.Get().empty(); }

 private:
  static bool IsFaultStatePropertyStatesTypeServable(uint32_t choice);
  bool SetFaultStatePropertyStatesType(uint32_t choice);

  FaultNumbers faultValues_;
  std::optional<uint32_t> choice_;
};

// FAULT_CHARACTERSTRING. A text is in fault when it contains a fault value; an empty fault value stands for an empty
// text.
class BACnetCharacterstringFaultAlgorithm : public MultiStateFaultAlgorithm {
 public:
  static constexpr unsigned kMaxFaultValues = 4096;

  FaultType GetFaultType() const override { return FaultType::faultCharacterstring; }
  void Reset() override { *this = {}; }

  bool CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const override;
  RunResult Run(const AlgorithmInput& input, EventValues* eventValues) override;

  bool ApplyFaultParameters(const BACnetFaultParameterBase& arm) override;
  bool BuildFaultParameters(BACnetFaultParameter& parameters) const override;

 private:
  BACnetSequenceOf<BACnetPrimitiveCharSTRING> faultValues_;
};

}  // namespace QVRBACnetStack
