/*
 * Works out which datatype a property value must be read as. GetDatatype settles it from the
 * object type, the property and the array index, and GetPropertyValueDatatype starts from that
 * answer and lets the first tag of the value overrule it in a few cases. IsConstructedDatatype
 * sorts datatypes by their place in the enumeration. Problems are logged through Here() under the
 * name of the function.
 */
#include "stack/profile/PropertyDatatype.h"

#include "stack/encoding/BACnetTag.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/profile/BACnetDBPropertyProfile.h"

namespace QVRBACnetStack {
namespace {

// A constructed value whose first field is application-tagged, so that its first tag does not tell its type.
bool StartsLikeAPrimitive(Datatype datatype) { return datatype == Datatype::dateTime || datatype == Datatype::xyColor; }

}  // namespace

// False for the datatypes whose values are primitives, or of no fixed shape.
bool IsConstructedDatatype(Datatype datatype) {
  // The comparisons lean on the order of Datatype, so moving or inserting an enumerator changes
  // the answer here.
  if (datatype <= Datatype::objectIdentifier) return false;
  if (datatype >= Datatype::optionalReal && datatype <= Datatype::optionalPriorityFilter) return false;
  switch (datatype) {
    case Datatype::abstractSyntaxType:
    case Datatype::any:
    case Datatype::binaryLightingPV:
    case Datatype::clientCov:
    case Datatype::none:
    case Datatype::optionalAny:
    case Datatype::optionalBinaryPV:
    case Datatype::optionalCharacterString:
    case Datatype::optionalUnsigned:
    case Datatype::processIdSelection:
    case Datatype::proprietary:
    case Datatype::unknownApdu:
      return false;
    // A datatype that is neither in the ranges nor named above counts as constructed, so a new
    // primitive-like one needs a case.
    default:
      return true;
  }
}

Datatype GetDatatype(ObjectType objectType, PropertyId property, std::optional<uint32_t> arrayIndex) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::GetDatatype">;
  // One proprietary half is enough, and the profile lookup is then skipped.
  if (IsProprietary(objectType) || IsProprietary(property)) return Datatype::proprietary;

  BACnetPropertyProfile profile;
  if (!BACnetDBPropertyProfile::GetPropertyProfile(objectType, property, profile)) {
    Here().Error("Proprietary Properties not yet implemented");
    return Datatype::none;
  }
  // An index on a property that is not an array is ignored. Without an index, an array gives the
  // datatype of its elements.
  if (!arrayIndex || !profile.IsArray()) return profile.datatype;
  if (*arrayIndex == 0) return Datatype::unsignedInteger;  // The number of elements.
  // For priorityArray, no index gives priorityArray, index 0 gives unsignedInteger and index 3
  // gives priorityValue.
  return profile.datatype == Datatype::priorityArray ? Datatype::priorityValue : profile.datatype;
}

std::optional<Datatype> GetPropertyValueDatatype(Octets value, ObjectType objectType, PropertyId property,
                                                 std::optional<uint32_t> arrayIndex, bool acceptProprietary) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::GetPropertyValueDatatype">;
  if (value.empty()) return Here().Error("Buffer is empty or does not exist");
  BACnetTag tag;
  if (tag.Decode(value) == 0) return Here().Error("Decoding tag error");

  const Datatype declared = GetDatatype(objectType, property, arrayIndex);
  if (tag.IsContextSpecific()) {
    // A context tag numbers a field or choice and does not tell the type, so the declared datatype
    // decides.
    if (declared != Datatype::proprietary) return declared;
    if (acceptProprietary) return Datatype::unknownApdu;
    return Here().Error("Writing to proprietary property not implemented yet");
  }

  // A NULL relinquishes, whatever the property holds.
  const auto tagged = static_cast<Datatype>(tag.GetTagNumber());
  // Application tag numbers serve as Datatype values, so tag 4 becomes Datatype::real.
  if (declared == Datatype::proprietary || tagged == Datatype::null) return tagged;
  // A Present_Value follows its tag, but a dateTime begins with a date and would be taken for a
  // bare date.
  return property == PropertyId::presentValue && !StartsLikeAPrimitive(declared) ? tagged : declared;
}

}  // namespace QVRBACnetStack
