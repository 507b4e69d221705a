/*
 * Lets one fault parameter value hold any of eight kinds of arm, and creates empty arms from their
 * choice numbers. The factory looks the number up in the schema's arms and builds the matching
 * class. The caller fills that arm and passes it to SetParameterAndTakeControl, which hands it to
 * the shared wrapper code. GetFamily gives that code the texts and the none choice of this family.
 */
#include "stack/types/events/fault/BACnetFaultParameter.h"

#include "stack/types/events/ParameterFields.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/events/fault/FaultArms.h"

namespace QVRBACnetStack {

// The factory searches these rows and nothing else, so an arm class without a row here is refused
// as an invalid type.
constinit const Schema BACnetFaultParameter::kSchema{
    .name = "BACnetFaultParameter",
    .datatype = Datatype::faultParameter,
    .cloneFailed = "Out of memory when cloning %s",
    .decodeFailed = "Failed to decode the faultParameters",
    .encodeFailed = "Failed to encode the faultParameters",
    .arms =
        {
            ArmRow<BACnetFaultParameterNone>(),
            ArmRow<BACnetFaultParameterFaultCharacterstring>(),
            ArmRow<BACnetFaultParameterFaultExtended>(),
            ArmRow<BACnetFaultParameterFaultLifeSafety>(),
            ArmRow<BACnetFaultParameterFaultState>(),
            ArmRow<BACnetFaultParameterFaultStatusFlags>(),
            ArmRow<BACnetFaultParameterFaultOutOfRange>(),
            ArmRow<BACnetFaultParameterFaultListed>(),
        },
    .noArm = "FaultParameter is NULL",
};

const ParameterWrapper::Family& BACnetFaultParameter::GetFamily() const {
  // Static, so the returned reference stays good after the call.
  static constexpr Family kFamily{
      .nullArmGiven = "fault parameter is NULL",
      .armNotValid = "FaultParameter is not valid",
      .noMemoryForArm = "Out of memory when creating the FaultParameter for type=[%u]",
      .setter = "SetParameterAndTakeControl",
      .clonedArmNotSet = "failed to set the cloned fault parameter value",
      .noneChoice = BACnetFaultParameterNone::kChoiceNumber,
      .noMemoryForNone = "Out of memory when creating the none FaultParameter",
      .noneNotEncoded = "Failed to encode the none FaultParameter",
  };
  return kFamily;
}

// Lets the base class create another value of this type, which it cannot name itself.
std::unique_ptr<ParameterWrapper> BACnetFaultParameter::MakeEmpty() const { return TryMake<BACnetFaultParameter>(); }

bool BACnetFaultParameter::SetParameterAndTakeControl(std::unique_ptr<BACnetFaultParameterBase> faultParameters) {
  // __func__ yields the same text as kFamily.setter, so renaming the method means changing that
  // string too.
  return HoldArm(std::move(faultParameters), __func__);
}

std::unique_ptr<BACnetFaultParameterBase> BACnetFaultParameterBase::BACnetFaultParameterFactory(uint8_t faultType) {
  const Field* row = FindContextArm(BACnetFaultParameter::kSchema, faultType);
  if (!row) return Log().Error("Invalid BACnetFaultParameter type=[%u]", faultType);
  return CreateArm<BACnetFaultParameterBase>(*row);
}

// Only the address matters. No other object shares it, so comparing pointers is enough to tell
// families apart.
const void* BACnetFaultParameterBase::GetTypeFamily() const { return &BACnetFaultParameter::kSchema; }

}  // namespace QVRBACnetStack
