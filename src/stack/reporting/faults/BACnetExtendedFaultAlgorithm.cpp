/*
 * Keeps the settings of a vendor's fault algorithm and turns the fault that a subclass indicates
 * into reliability changes. Parameters are cloned both when a written value is applied and when
 * one is built for a read, so the algorithm and the property value never share elements.
 */
#include "stack/reporting/faults/BACnetExtendedFaultAlgorithm.h"

#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"

namespace QVRBACnetStack {

RunResult BACnetExtendedFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  // The flags are stored first because the event values made by ChangeReliability carry them.
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");
  // faultReliability_ counts only while faultPresent_ is set, so its initial unreliableOther is
  // not a fault by itself.
  const Reliability reliability = faultPresent_ ? faultReliability_ : Reliability::noFaultDetected;
  // Any difference is reported, including a change from one fault reliability to another, which
  // gives toFault again.
  return reliability == GetReliability() ? RunResult::nothing : ChangeReliability(reliability, eventValues);
}

bool BACnetExtendedFaultAlgorithm::CreateEventValues(EventValues& eventValues) const {
  // The report holds only the reliability and the status flags, with no property values added.
  eventValues = BuildChangeOfReliabilityEventValues();
  return eventValues != nullptr;
}

bool BACnetExtendedFaultAlgorithm::SetExtendedFaultParameters(uint32_t vendorId, uint32_t extendedFaultType) {
  // 65535 is the highest vendor accepted. The test comes before both assignments, and storing
  // vendorId_ is what makes the parameters count as initialized.
  if (vendorId > UINT16_MAX) return Log().Error("fault-extended vendorId=[%u] exceeds Unsigned16", vendorId);
  vendorId_ = static_cast<uint16_t>(vendorId);
  extendedFaultType_ = extendedFaultType;
  return true;
}

bool BACnetExtendedFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  // The cast below is unchecked and relies on this test of the fault type.
  if (!IsOwnArm(arm)) return false;
  const auto& extended = static_cast<const BACnetFaultParameterFaultExtended&>(arm);
  if (!SetExtendedFaultParameters(extended.GetVendorId(), extended.GetExtendedFaultType())) return false;
  if (extended.GetParameterCount() > kMaxParameters) {
    return Log().Error("fault-extended pParameters size=[%zu] exceeds the maximum of [%u]",
                       extended.GetParameterCount(), kMaxParameters);
  }

  parameters_.Reset();
  for (const BACnetEventParameterExtendedParameter& parameter : extended.GetParameters()) {
    if (!parameter.GetPrimitive() && !parameter.GetReference()) {
      // The size counts the elements already copied, so it is the zero-based position of the
      // refused one: a bad third element is reported as [2].
      return Log().Error("fault-extended pParameters element [%u] holds neither a primitive nor a reference",
                         static_cast<unsigned>(parameters_.GetSize()));
    }
    auto copy = CloneOf(parameter);
    if (!copy || !copy->IsValid() || !parameters_.InsertObjectAndTakeControl(std::move(copy))) {
      return Log().Error("Out of memory when copying a written fault-extended parameter");
    }
  }
  return true;
}

bool BACnetExtendedFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  if (!vendorId_) {
    return Log().Error(
        "the fault-extended Fault_Parameters needs a vendor-id and extended-fault-type; call "
        "SetExtendedFaultParameters first");
  }
  auto arm = TryMake<BACnetFaultParameterFaultExtended>();
  if (!arm) return Log().Error("Out of memory when building the fault-extended fault parameters");
  if (!arm->SetVendorId(*vendorId_) || !arm->SetExtendedFaultType(extendedFaultType_)) {
    return Log().Error("failed to build the fault-extended fault parameters");
  }
  for (const BACnetEventParameterExtendedParameter& parameter : parameters_) {
    // The arm takes ownership of what it is given, so it gets a copy and the algorithm keeps its
    // own for later reads.
    auto copy = CloneOf(parameter);
    if (!copy) return Log().Error("Out of memory when copying a fault-extended parameter");
    if (!arm->InsertParameterAndTakeControl(std::move(copy))) {
      return Log().Error("failed to store a fault-extended parameter");
    }
  }
  return parameters.SetParameterAndTakeControl(std::move(arm));
}

}  // namespace QVRBACnetStack
