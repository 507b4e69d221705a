/*
 * Models a choice between an object type and a particular object identifier. Both arms exist as
 * members, and the valid one is the chosen one, so the getters test validity before they read and
 * the setter clears the other arm. Rendering first checks that an arm is chosen.
 */
#include "stack/types/properties/BACnetObjectSpecifier.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

// object-specifier CHOICE { object-type [0] BACnetObjectType, object-identifier [1] BACnetObjectIdentifier }
constinit const Schema BACnetObjectSpecifier::kSchema{
    .name = "BACnetObjectSpecifier",
    .datatype = Datatype::objectSpecifier,
    .keptWithoutInput = true,
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetObjectSpecifier::objectType_>(0, "").LoggedAs("objectType"),
            Context<&BACnetObjectSpecifier::objectIdentifier_>(1, "").LoggedAs("objectIdentifier"),
        },
    .badTag = {"Unable to decode the choice tag", RejectReason::other},
    .unknownArm = "Invalid context tag choice=[%u]",
    .noArm = "PANIC - objectSpecifier is in a bad state",
    .unchosenIsUnequal = true,
};

bool BACnetObjectSpecifier::SetObjectIdentifier(ObjectType type, uint32_t instance) {
  // The identifier is built and checked in a local, so a refused type or instance leaves the
  // earlier choice as it was.
  const BACnetPrimitiveObjectIdentifier identifier(type, instance);
  if (!identifier.IsValid()) return Log().Error("Failed ot set the object identifier");
  // Without this, a type chosen earlier would stay valid beside the identifier, and both arms
  // would seem chosen.
  objectType_.Reset();
  objectIdentifier_ = identifier;
  return MarkValid();
}

std::optional<ObjectType> BACnetObjectSpecifier::GetObjectType() const {
  // The raw number is compared before Get turns it into an ObjectType, because a decoded
  // enumeration can be larger than the type part of an identifier.
  if (!objectType_.IsValid() || objectType_.GetValue() > BACnetObjectIdentifier::kMaxObjectType) return std::nullopt;
  return objectType_.Get();
}

std::optional<ObjectType> BACnetObjectSpecifier::GetObjectIdentifierType() const {
  if (!objectIdentifier_.IsValid()) return std::nullopt;
  return objectIdentifier_.GetObjectType();
}

std::optional<uint32_t> BACnetObjectSpecifier::GetObjectIdentifierInstance() const {
  if (!objectIdentifier_.IsValid()) return std::nullopt;
  return objectIdentifier_.GetInstance();
}

bool BACnetObjectSpecifier::GetElements(RenderElementList& elements) const {
  return RenderedParts(
      [&]() -> bool { return FindChosenArm(kSchema, *this) && BACnetConstructed::GetElements(elements); });
}

}  // namespace QVRBACnetStack
