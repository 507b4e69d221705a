/*
 * Describes a channel's value as a choice: a primitive under its own application tag, or one of
 * three constructed values under context tags 0 to 2. The context tag numbers are the enumerators
 * of Choice, so xyColor is tag 1 on the wire, and reordering them would change the encoding.
 */
#include "stack/types/control/BACnetChannelValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/control/BACnetColorCommand.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetxyColor.h"

namespace QVRBACnetStack {

// BACnetChannelValue ::= CHOICE { any primitive, lighting-command [0], xycolor [1], color-command [2] }
constinit const Schema BACnetChannelValue::kSchema{
    .name = "BACnetChannelValue",
    .datatype = Datatype::channelValue,
    .noRoom = kSilent,
    .clonesIncompletely = true,
    .decodeFailed = "Failed to decode constructed channel value",
    .encodeFailed = "Failed to encode the BACnetChannelValue",
    .rendersTags = false,
    .arms =
        {
            AnyPrimitiveArm("Value", "Failed to decode application value")
                .OnUnknownTag("Unsupported application primitive tag=[%u]"),
            ContextArm<BACnetLightingCommand>(lightingCommand, "Value").OnNoMemory(kSilent),
            ContextArm<BACnetxyColor>(xyColor, "Value").OnNoMemory(kSilent),
            ContextArm<BACnetColorCommand>(colorCommand, "Value").OnNoMemory(kSilent),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .unknownArm = "Invalid BACnetChannelValue context tag=[%u]",
    .noArm = "Invalid BACnetChannelValue object",
};

bool BACnetChannelValue::SetLightingCommand(const BACnetLightingCommand& command) {
  Emplace<BACnetLightingCommand>(lightingCommand, command);
  // Emplace's own outcome is not looked at; a missing arm is the sign that the copy found no
  // memory. A copy that is itself invalid still counts as held, so true does not mean that the
  // value is valid.
  return GetArm() != nullptr;
}

}  // namespace QVRBACnetStack
