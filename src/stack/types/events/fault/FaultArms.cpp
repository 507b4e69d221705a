/*
 * Lays out six fault arms as schema tables and sets the property references that three of them
 * hold. A setter passes all its arguments to the reference member, stops if that refuses them, and
 * otherwise revalidates the arm. The arms with a list of fault values share one row template for
 * it.
 */
#include "stack/types/events/fault/FaultArms.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

// The three lists have different value types, so the member is a template argument. Tag 0 can be
// fixed here because the list is the first field in each of these arms.
template <auto Member>
constexpr Field FaultValuesRow() {
  return Context<Member>(0, "ListOfFaultValues").LoggedAs("listOfFaultValues");
}

}  // namespace

// With no fields there is nothing to check: mayBeEmpty accepts an arm without content, and
// validWhenReset makes Reset leave it valid. The constructor relies on that by calling Reset.
constinit const Schema BACnetFaultParameterNone::kSchema{
    .name = "BACnetFaultParameterNone",
    .datatype = Datatype::faultParameter,
    .typeName = "None",
    .mayBeEmpty = true,
    .validWhenReset = true,
};

// The list is a protected member of the template base. Its address can be taken here because this
// initializer belongs to the derived class and names the member through that class.
constinit const Schema BACnetFaultParameterFaultCharacterstring::kSchema{
    .name = "BACnetFaultParameterFaultCharacterstring",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultCharacterstring",
    .fields = {FaultValuesRow<&BACnetFaultParameterFaultCharacterstring::listOfFaultValues_>()},
};

// Laid out like the characterstring arm except for the type of the entries. The arm's choice
// number tells the two apart.
constinit const Schema BACnetFaultParameterFaultState::kSchema{
    .name = "BACnetFaultParameterFaultState",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultState",
    .fields = {FaultValuesRow<&BACnetFaultParameterFaultState::listOfFaultValues_>()},
};

// Two fields make up this arm, so unlike the two above it is not complete with a list alone.
constinit const Schema BACnetFaultParameterFaultLifeSafety::kSchema{
    .name = "BACnetFaultParameterFaultLifeSafety",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultLifeSafety",
    .fields =
        {
            FaultValuesRow<&BACnetFaultParameterFaultLifeSafety::listOfFaultValues_>(),
            Context<&BACnetFaultParameterFaultLifeSafety::modePropertyReference_>(1, "ModePropertyReference")
                .LoggedAs("modePropertyReference"),
        },
};

// Without arrayIndex the reference means the whole property, and without deviceInstance an object
// in the local device.
bool BACnetFaultParameterFaultLifeSafety::SetModePropertyReference(ObjectType objectType, uint32_t objectInstance,
                                                                   PropertyId property,
                                                                   std::optional<uint32_t> arrayIndex,
                                                                   std::optional<uint32_t> deviceInstance) {
  // Leaving before Revalidate keeps the arm's validity as it was when the reference is refused.
  if (!modePropertyReference_.SetDeviceObjectPropertyReference(objectType, objectInstance, property, arrayIndex,
                                                               deviceInstance)) {
    return Log().Error("failed to set the modePropertyReference");
  }
  // The result covers the whole arm, the list as well as the new reference.
  return Revalidate();
}

constinit const Schema BACnetFaultParameterFaultStatusFlags::kSchema{
    .name = "BACnetFaultParameterFaultStatusFlags",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultStatusFlags",
    .fields = {Context<&BACnetFaultParameterFaultStatusFlags::statusFlagsReference_>(0, "StatusFlagsReference")
                   .LoggedAs("statusFlagsReference")},
};

// The arguments only identify a property and say nothing of its datatype, so the caller must pick
// one that holds status flags.
bool BACnetFaultParameterFaultStatusFlags::SetStatusFlagsReference(ObjectType objectType, uint32_t objectInstance,
                                                                   PropertyId property,
                                                                   std::optional<uint32_t> arrayIndex,
                                                                   std::optional<uint32_t> deviceInstance) {
  if (!statusFlagsReference_.SetDeviceObjectPropertyReference(objectType, objectInstance, property, arrayIndex,
                                                              deviceInstance)) {
    return Log().Error("failed to set the statusFlagsReference");
  }
  // The reference is the only field, so it alone decides whether the arm is valid.
  return Revalidate();
}

// The same shape as the status flags arm, one reference under tag 0. What the reference means
// depends on which arm was chosen.
constinit const Schema BACnetFaultParameterFaultListed::kSchema{
    .name = "BACnetFaultParameterFaultListed",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultListed",
    .fields = {Context<&BACnetFaultParameterFaultListed::faultListReference_>(0, "FaultListReference")
                   .LoggedAs("faultListReference")},
};

// For example, objectInstance 3 with both optionals left out means the whole list property of
// instance 3 in the local device.
bool BACnetFaultParameterFaultListed::SetFaultListReference(ObjectType objectType, uint32_t objectInstance,
                                                            PropertyId property, std::optional<uint32_t> arrayIndex,
                                                            std::optional<uint32_t> deviceInstance) {
  if (!faultListReference_.SetDeviceObjectPropertyReference(objectType, objectInstance, property, arrayIndex,
                                                            deviceInstance)) {
    return Log().Error("failed to set the faultListReference");
  }
  return Revalidate();
}

}  // namespace QVRBACnetStack
