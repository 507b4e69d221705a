// The fault parameters that are a list of fault values, a reference, or both. A refused setter changes nothing.

#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

// No algorithm. It is always valid.
class BACnetFaultParameterNone : public FaultArm<BACnetFaultParameterNone, FaultType::none> {
 public:
  static const Schema kSchema;

  // Construction alone does not make the arm valid; Reset does, through validWhenReset in the
  // schema.
  BACnetFaultParameterNone() { Reset(); }
};

// An arm with a list of the values that mean a fault. The list may be empty.
template <class Derived, FaultType kType, class Value>
class FaultValuesArm : public FaultArm<Derived, kType> {
 public:
  // The checks run before the list is touched, so a null or invalid value leaves both the list and
  // the arm's validity alone. The refused value is destroyed, since the call took ownership of it.
  bool InsertFaultValueAndTakeControl(std::unique_ptr<Value> faultValue) {
    // The class is polymorphic, so typeid gives the concrete arm and the log names that instead of
    // this template.
    const LogSite site = Log().InClass(typeid(*this));
    if (!faultValue) return site.Error("no faultValue to insert");
    if (!faultValue->IsValid()) return site.Error("invalid faultValue");
    if (!listOfFaultValues_.InsertObjectAndTakeControl(std::move(faultValue)))
      return site.Error("failed to insert the faultValue");
    // this-> is needed because Revalidate comes from a base that depends on the template
    // parameters. The result is dropped on purpose: the value is stored, even if a life safety arm
    // still lacks its mode reference and stays invalid.
    this->Revalidate();
    return true;
  }

  // Read-only, so values are added through InsertFaultValueAndTakeControl, which keeps the
  // validity up to date.
  const BACnetSequenceOf<Value>& GetListOfFaultValues() const { return listOfFaultValues_; }

 protected:
  // Protected instead of private, so that the schemas of the derived classes can take its address.
  BACnetSequenceOf<Value> listOfFaultValues_;
};

class BACnetFaultParameterFaultCharacterstring
    : public FaultValuesArm<BACnetFaultParameterFaultCharacterstring, FaultType::faultCharacterstring,
                            BACnetPrimitiveCharSTRING> {
 public:
  static const Schema kSchema;

  // An empty list is already a complete value. Without this call a new arm would count as invalid
  // until its first insertion.
  BACnetFaultParameterFaultCharacterstring() { Revalidate(); }
};

// An entry states its own kind of state, so one class serves properties of different state types.
class BACnetFaultParameterFaultState
    : public FaultValuesArm<BACnetFaultParameterFaultState, FaultType::faultState, BACnetPropertyStates> {
 public:
  static const Schema kSchema;

  BACnetFaultParameterFaultState() { Revalidate(); }
};

// There is no revalidating constructor here, since the mode reference has to be set first. The
// values and the reference can come in either order, because both setters revalidate.
class BACnetFaultParameterFaultLifeSafety
    : public FaultValuesArm<BACnetFaultParameterFaultLifeSafety, FaultType::faultLifeSafety, BACnetLifeSafetyState> {
 public:
  static const Schema kSchema;

  bool SetModePropertyReference(ObjectType objectType, uint32_t objectInstance, PropertyId property,
                                std::optional<uint32_t> arrayIndex = {}, std::optional<uint32_t> deviceInstance = {});
  const BACnetDeviceObjectPropertyReference& GetModePropertyReference() const { return modePropertyReference_; }

 private:
  // Private, so that it changes only together with a Revalidate.
  BACnetDeviceObjectPropertyReference modePropertyReference_;
};

// Follows the FAULT flag of the referenced status flags.
class BACnetFaultParameterFaultStatusFlags
    : public FaultArm<BACnetFaultParameterFaultStatusFlags, FaultType::faultStatusFlags> {
 public:
  static const Schema kSchema;

  // A new arm needs this call before it can be used, as it starts without a reference.
  bool SetStatusFlagsReference(ObjectType objectType, uint32_t objectInstance, PropertyId property,
                               std::optional<uint32_t> arrayIndex = {}, std::optional<uint32_t> deviceInstance = {});
  const BACnetDeviceObjectPropertyReference& GetStatusFlagsReference() const { return statusFlagsReference_; }

 private:
  BACnetDeviceObjectPropertyReference statusFlagsReference_;
};

// In fault while the referenced list has entries.
class BACnetFaultParameterFaultListed : public FaultArm<BACnetFaultParameterFaultListed, FaultType::faultListed> {
 public:
  static const Schema kSchema;

  // True means that the reference was accepted and the arm is now valid.
  bool SetFaultListReference(ObjectType objectType, uint32_t objectInstance, PropertyId property,
                             std::optional<uint32_t> arrayIndex = {}, std::optional<uint32_t> deviceInstance = {});
  const BACnetDeviceObjectPropertyReference& GetFaultListReference() const { return faultListReference_; }

 private:
  BACnetDeviceObjectPropertyReference faultListReference_;
};

}  // namespace QVRBACnetStack
