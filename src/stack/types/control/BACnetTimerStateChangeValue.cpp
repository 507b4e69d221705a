/*
 * Holds the value that goes with a timer state change, as a choice between an untagged primitive
 * and four context-tagged arms. The setters here build or clone an object and hand its ownership
 * to Choose with the arm's number.
 */
#include "stack/types/control/BACnetTimerStateChangeValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// BACnetTimerStateChangeValue ::= CHOICE {
//   any primitive, no-value [0] NULL, constructed-value [1] ABSTRACT-SYNTAX.&Type,
//   datetime [2] BACnetDateTime, lighting-command [3] BACnetLightingCommand }
constinit const Schema BACnetTimerStateChangeValue::kSchema{
    .name = "BACnetTimerStateChangeValue",
    .datatype = Datatype::timerStateChangeValue,
    .noRoom = kSilent,
    .clonesIncompletely = true,
    .decodeFailed = "Failed to decode context-tagged value",
    .encodeFailed = "Failed to encode the BACnetTimerStateChangeValue",
    .rendersTags = false,
    .arms =
        {
            AnyPrimitiveArm("Value", "Failed to decode application value")
                .OnUnknownTag("Unsupported application primitive tag=[%u]"),
            ContextArm<BACnetPrimitiveNULL>(noValue, "Value").OnNoMemory(kSilent),
            ContextArm<BACnetAbstractSyntaxType>(constructedValue, "Value").OnNoMemory(kSilent),
            ContextArm<BACnetDateTime>(datetime, "Value").OnNoMemory(kSilent),
            ContextArm<BACnetLightingCommand>(lightingCommand, "Value").OnNoMemory(kSilent),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .unknownArm = "Invalid BACnetTimerStateChangeValue context tag=[%u]",
    .noArm = "Invalid BACnetTimerStateChangeValue object",
};

// No-value is a NULL under context tag 0, distinct from a plain NULL, which SetPrimitive would
// store untagged.
bool BACnetTimerStateChangeValue::SetNoValue() {
  auto null = TryMake<BACnetPrimitiveNULL>();
  // Running out of memory is caught before Choose, so the value held until then stays.
  if (!null) return Log().Error("failed to allocate the no-value Null");
  return Choose(noValue, std::move(null));
}

// Stores a clone, so the caller keeps its own object and may change or destroy it afterwards.
bool BACnetTimerStateChangeValue::SetPrimitive(const BACnetPrimitiveBase& value) {
  return Choose(kUntagged, value.Clone());
}

size_t BACnetTimerStateChangeValue::GetMinimumMemoryCount() const {
  // Allowed for on every arm, even one that goes without them.
  constexpr size_t kOpeningAndClosingTag = 2;
  // An arm that needs 5 octets gives 7, and an object without an arm gives 2. For an untagged
  // primitive the sum is thus more than its own octets.
  return kOpeningAndClosingTag + (GetArm() ? GetArm()->GetMinimumMemoryCount() : 0);
}

}  // namespace QVRBACnetStack
