#include "stack/types/BACnetMessageClass.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// message-class CHOICE { numeric [0] Unsigned, character [1] CharacterString }
constinit const Schema BACnetMessageClass::kSchema{
    .name = "BACnetMessageClass",
    .datatype = Datatype::messageClass,
    .invalid = "Invalid MessageClass object",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetMessageClass::numeric_>(0, "Unsigned", "Failed to decode numeric",
                                                   "Failed to encode unsigned integer"),
            Context<&BACnetMessageClass::character_>(1, "CharacterString", "Failed to decode character",
                                                     "Failed to encode character string"),
        },
    .badTag = {"Failed to decode tag", kRecordNothing},
    .unknownArm = "Invalid context tag choice=[%u]",
    .noArm = "No choice is valid for encoding",
    .comparesEveryArm = true,
};

bool BACnetMessageClass::GetElements(RenderElementList& elements) const {
  return RenderedParts(
      [&]() -> bool { return FindChosenArm(kSchema, *this) && BACnetConstructed::GetElements(elements); });
}

BACnetMessageClass& BACnetMessageClass::operator=(const BACnetMessageClass& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    numeric_ = other.numeric_;
    character_ = other.character_;
  });
}

}  // namespace QVRBACnetStack
