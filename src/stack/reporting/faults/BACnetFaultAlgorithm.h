#pragma once

#include <initializer_list>

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/reporting/AlgorithmInput.h"
#include "stack/reporting/RunResult.h"
#include "stack/reporting/faults/ChangeOfReliability.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

class BACnetFaultParameter;
class BACnetFaultParameterBase;

// What BuildFaultParameters says where the arm with the reference cannot be made.
struct FaultArmTexts {
  const char* noReference;
  const char* noMemory;
  const char* notCopied;
};

// Decides the reliability of one monitored value (clause 13.4). This class itself is the algorithm NONE.
class BACnetFaultAlgorithm {
 public:
  using EventValues = std::unique_ptr<ChangeOfReliability>;

  BACnetFaultAlgorithm() = default;
  virtual ~BACnetFaultAlgorithm() = default;

  // Null for an unknown fault type, or when memory runs out.
  static std::unique_ptr<BACnetFaultAlgorithm> FaultAlgorithmFactoryByFaultType(FaultType type);
  // What the intrinsic fault evaluation of an object type watches.
  static std::optional<PropertyId> GetMonitoredValueProperty(ObjectType type);
  static bool IsMonitoredValueProperty(ObjectType type, PropertyId property) {
    return GetMonitoredValueProperty(type) == property;
  }
  // Appends a property value holding a copy of the value; a refusal is this method's own line.
  static bool InsertChangeOfReliabilityPropertyValue(ChangeOfReliability& eventValues, PropertyId property,
                                                     const BACnetAbstractSyntaxType& value);

  virtual FaultType GetFaultType() const { return FaultType::none; }
  // Back to a new algorithm, without parameters.
  virtual void Reset() { *this = {}; }

  // Running

  virtual bool CanObjectPropertyBeMonitoredByFault(ObjectType, PropertyId) const { return false; }
  // Lets HasConfigurationError judge a value before it is run.
  virtual bool SetMonitoredValue(const BACnetAbstractSyntaxType&, ObjectType) { return true; }
  virtual bool HasConfigurationError() const { return false; }
  // Answers nothing, failed, toFault or faultToNormal. Event values are built only when there is a place for them.
  virtual RunResult Run(const AlgorithmInput&, EventValues*) { return RunResult::nothing; }
  // Of the present reliability.
  virtual bool CreateEventValues(EventValues&) const { return true; }

  Reliability GetReliability() const { return reliability_; }
  // Without a transition.
  void SetReliability(Reliability reliability) { reliability_ = reliability; }
  // Null clears them; a refusal keeps the earlier ones.
  bool SetStatusFlags(const BACnetAbstractSyntaxType* statusFlags);

  // Those of the object's properties that the algorithm keeps

  virtual PropertyResult GetProperty(const PropertyRead&) const { return PropertyResult::declined; }
  virtual PropertyResult SetProperty(const ObjectContext&, const PropertyWrite&) { return PropertyResult::declined; }

  // Fault_Parameters

  // For a new algorithm.
  virtual bool ApplyFaultParameters(const BACnetFaultParameterBase& arm);
  virtual bool BuildFaultParameters(BACnetFaultParameter& parameters) const;
  virtual bool AreFaultParametersUninitialized() const { return HasPropertyReference() && !IsPropertyReferenceValid(); }

  // The reference among the parameters; invalid until it is set.
  const BACnetDeviceObjectPropertyReference& GetPropertyReference() const { return reference_; }
  virtual bool HasPropertyReference() const { return false; }
  bool IsPropertyReferenceValid() const { return reference_.IsValid(); }
  virtual bool SetAlgorithmPropertyReference(const BACnetDeviceObjectPropertyReference& reference);
  bool UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
    return reference_.UpdateDeviceInstance(oldInstance, newInstance);
  }

 protected:
  BACnetFaultAlgorithm(const BACnetFaultAlgorithm&) = default;
  BACnetFaultAlgorithm& operator=(const BACnetFaultAlgorithm&) = default;

  RunResult ChangeReliability(Reliability reliability, EventValues* eventValues);
  // For an algorithm that knows one fault. It does nothing while some other fault is set.
  RunResult Follow(bool faultHolds, Reliability fault, EventValues* eventValues);
  // The reliability and status flags, without property values.
  EventValues BuildChangeOfReliabilityEventValues() const;
  // The status flags that the reliability does not decide.
  bool IsOverridden() const { return overridden_; }
  bool IsOutOfService() const { return outOfService_; }
  // The same with one property value. The place is left empty when that fails.
  bool CreateEventValuesWith(PropertyId property, const BACnetAbstractSyntaxType& value,
                             EventValues& eventValues) const;

  // Both are true of whatever is proprietary.
  static bool HasDatatype(ObjectType type, PropertyId property, std::initializer_list<Datatype> datatypes,
                          const LogSite& site = {});
  static bool IsListProperty(ObjectType type, PropertyId property, const LogSite& site = {});

  bool IsOwnArm(const BACnetFaultParameterBase& arm, const LogSite& site = {}) const;
  // Hands the fields of the reference to an arm's setter.
  template <class Arm, class Setter>
  bool CopyReferenceTo(Arm& arm, Setter setter) const {
    const BACnetObjectIdentifier object = reference_.GetObjectIdentifier();
    std::optional<uint32_t> device;
    if (reference_.HasDeviceIdentifier()) device = reference_.GetDeviceIdentifier().GetInstance();
    return (arm.*setter)(object.GetObjectType(), object.GetInstance(), reference_.GetPropertyIdentifier(),
                         reference_.GetPropertyArrayIndex(), device);
  }

  // A new arm of the fault parameters that holds the reference, for BuildFaultParameters; null, said in its words,
  // when there is no reference yet, memory runs out or the arm refuses the reference.
  template <class Arm, class Setter>
  std::unique_ptr<Arm> MakeArmWithReference(Setter setter, const FaultArmTexts& texts, const LogSite& site = {}) const {
    if (!IsPropertyReferenceValid()) return site.Error("%s", texts.noReference);
    auto arm = TryMake<Arm>();
    if (!arm) return site.Error("%s", texts.noMemory);
    if (!CopyReferenceTo(*arm, setter)) return site.Error("%s", texts.notCopied);
    return arm;
  }

  BACnetDeviceObjectPropertyReference reference_;

 private:
  Reliability reliability_ = Reliability::noFaultDetected;
  // The other two status flags follow the reliability.
  bool overridden_ = false;
  bool outOfService_ = false;
};

}  // namespace QVRBACnetStack
