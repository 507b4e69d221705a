/*
 * Ties the event parameters to the shared wrapper code with a table of arms, the family's wording
 * and a factory for empty arms. Decoding and the factory look up the same table by context tag
 * number, so an arm without a row can be neither decoded nor created by number. A caller's arm
 * enters through the setter, which hands ownership to HoldArm.
 */
#include "stack/types/events/event/BACnetEventParameter.h"

#include "stack/types/events/ParameterFields.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/event/EventArms.h"

namespace QVRBACnetStack {

// ArmRow takes each tag number from the arm's own kChoiceNumber, so a number is never repeated
// here by hand. A new arm needs its row in this list. As constinit, the table is ready before any
// dynamic initialization runs.
constinit const Schema BACnetEventParameter::kSchema{
    .name = "BACnetEventParameter",
    .datatype = Datatype::eventParameter,
    .cloneFailed = "Out of memory when cloning %s",
    .decodeFailed = "Failed to decode the eventParameters",
    .encodeFailed = "Failed to encode the eventParameters",
    .arms =
        {
            ArmRow<BACnetEventParameterChangeOfBitstring>(),
            ArmRow<BACnetEventParameterChangeOfState>(),
            ArmRow<BACnetEventParameterChangeOfValue>(),
            ArmRow<BACnetEventParameterCommandFailure>(),
            ArmRow<BACnetEventParameterFloatingLimit>(),
            ArmRow<BACnetEventParameterOutOfRange>(),
            ArmRow<BACnetEventParameterChangeOfLifeSafety>(),
            ArmRow<BACnetEventParameterExtended>(),
            ArmRow<BACnetEventParameterBufferReady>(),
            ArmRow<BACnetEventParameterUnsignedRange>(),
            ArmRow<BACnetEventParameterAccessEvent>(),
            ArmRow<BACnetEventParameterDoubleOutOfRange>(),
            ArmRow<BACnetEventParameterSignedOutOfRange>(),
            ArmRow<BACnetEventParameterUnsignedOutOfRange>(),
            ArmRow<BACnetEventParameterChangeOfCharacterstring>(),
            ArmRow<BACnetEventParameterChangeOfStatusFlags>(),
            ArmRow<BACnetEventParameterNone>(),
            ArmRow<BACnetEventParameterChangeOfDiscreteValue>(),
            ArmRow<BACnetEventParameterChangeOfTimer>(),
        },
    .noArm = "EventParameter is NULL",
};

const ParameterWrapper::Family& BACnetEventParameter::GetFamily() const {
  // Static, because callers get a reference to it. The setter text has to match the name of
  // SetParameterAndTakeControl: Clone passes this text to HoldArm where the setter passes its
  // __func__.
  static constexpr Family kFamily{
      .nullArmGiven = "event parameter is NULL",
      .armNotValid = "EventParameter is not valid",
      .noMemoryForArm = "Out of memory when creating the EventParameter for type=[%u]",
      .setter = "SetParameterAndTakeControl",
      .clonedArmNotSet = "failed to set the cloned event parameter value",
      .noneChoice = BACnetEventParameterNone::kChoiceNumber,
      .noMemoryForNone = "Out of memory when creating the none EventParameter",
      .noneNotEncoded = "Failed to encode the none EventParameter",
  };
  return kFamily;
}

std::unique_ptr<ParameterWrapper> BACnetEventParameter::MakeEmpty() const { return TryMake<BACnetEventParameter>(); }

bool BACnetEventParameter::SetParameterAndTakeControl(std::unique_ptr<BACnetEventParameterBase> eventParameters) {
  return HoldArm(std::move(eventParameters), __func__);
}

std::unique_ptr<BACnetEventParameterBase> BACnetEventParameterBase::BACnetEventParameterFactory(uint8_t eventType) {
  // Unlike DecodeArm, this lookup does not leave out the none arm, so its number yields a
  // BACnetEventParameterNone.
  const Field* row = FindContextArm(BACnetEventParameter::kSchema, eventType);
  if (!row) return Log().Error("Invalid BACnetEventParameter type=[%u]", eventType);
  return CreateArm<BACnetEventParameterBase>(*row);
}

// The address alone serves as the identity. All event arms share it, and no other object can have
// it.
const void* BACnetEventParameterBase::GetTypeFamily() const { return &BACnetEventParameter::kSchema; }

}  // namespace QVRBACnetStack
