#include "stack/services/properties/BACnetWritePropertyRequest.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/profile/PropertyDatatype.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {

namespace {

constexpr uint8_t kValueTag = 3;

}  // namespace

// The value's tag comes next, with something after it.
static bool CheckValueTag(const FieldReader& reader, const LogSite& site) {
  BACnetStackErrorContainer& error = reader.GetError();
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag) {
    return RejectUnlessSet({error, site},
                           reader.IsAtEnd() ? RejectReason::missingRequiredParameter : RejectReason::invalidTag,
                           "Failed to decode tag for propertyValue");
  }
  if (!tag->IsContextTagWithNumber(kValueTag)) {
    return Reject({error, site}, RejectReason::missingRequiredParameter,
                  "Missing or mistagged mandatory propertyValue (context 3)");
  }
  if (reader.GetRest().size() == 1)
    return Reject({error, site}, RejectReason::invalidTag, "propertyValue ends at its opening tag");
  return true;
}

namespace {

// A well-formed value that the property cannot take is answered with an Error, not a Reject (clause 15.9.1.3).
void ExplainRefusedValue(BACnetStackErrorContainer& error) {
  if (!error.IsSet()) {
    error.SetReject(RejectReason::invalidTag);
  } else if (error.IsUndefinedEnumerationReject()) {
    error.SetError(ErrorClass::property, ErrorCode::valueOutOfRange);
  } else if (error.IsReservedCharacterSetReject()) {
    error.SetError(ErrorClass::property, ErrorCode::characterSetNotSupported);
  }
}

}  // namespace

// WriteProperty-Request ::= SEQUENCE { object-identifier [0] BACnetObjectIdentifier,
//     property-identifier [1] BACnetPropertyIdentifier, property-array-index [2] Unsigned OPTIONAL,
//     property-value [3] ABSTRACT-SYNTAX.&Type, priority [4] Unsigned (1..16) OPTIONAL }
constinit const Schema BACnetWritePropertyRequest::kSchema{
    .name = "BACnetWritePropertyRequest",
    .datatype = Datatype::writePropertyRequest,
    .noInput = {"no service parameters", RejectReason::missingRequiredParameter},
    .cloneFailed = "Out of memory when cloning BACnetWritePropertyRequest",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetWritePropertyRequest::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&BACnetWritePropertyRequest::propertyIdentifier_>(1, "").LoggedAs("propertyIdentifier"),
        Context<&BACnetWritePropertyRequest::propertyArrayIndex_>(2, "PropertyArrayIndex",
                                                                  "propertyArrayIndex is present but malformed",
                                                                  "Failed to encode propertyArrayIndex")
            .Optional(),
        Context<&BACnetWritePropertyRequest::value_>(kValueTag, "PropertyValue", kSilent,
                                                     "Failed to encode propertyValue")
            .DecodedBy<&BACnetWritePropertyRequest::ReadValue>(),
        Context<&BACnetWritePropertyRequest::priority_>(4, "Priority", "priority is present but malformed",
                                                        "Failed to encode priority")
            .Optional(),
    }};

BACnetWritePropertyRequest::BACnetWritePropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                                                       const BACnetAbstractSyntaxType& value,
                                                       std::optional<uint32_t> arrayIndex,
                                                       std::optional<uint8_t> priority) {
  if (!SetWritePropertyRequest(type, instance, property, value, arrayIndex, priority)) {
    Log().Error("Failed to set the write property request");
  }
}

bool BACnetWritePropertyRequest::SetWritePropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                                                         const BACnetAbstractSyntaxType& value,
                                                         std::optional<uint32_t> arrayIndex,
                                                         std::optional<uint8_t> priority) {
  MarkInvalid();
  if (!objectIdentifier_.SetValue(type, instance)) return Log().Error("Failed to set the object identifier");
  NamePropertyOfObject(property, arrayIndex);
  if (!SetPropertyValue(value)) return Log().Error("Failed to set the property value");
  priority_.Reset();
  if (priority && !SetPriority(*priority)) return Log().Error("Failed to set the priority");
  return MarkValid();
}

std::optional<uint8_t> BACnetWritePropertyRequest::GetPriority() const {
  if (!priority_.IsValid()) return std::nullopt;
  return static_cast<uint8_t>(priority_.GetValue() <= UINT8_MAX ? priority_.GetValue() : 0);
}

bool BACnetWritePropertyRequest::SetPropertyValue(const BACnetAbstractSyntaxType& value) {
  if (!value.IsValid()) return Log().Error("Invalid parameters, propertyValue is not valid");
  value_ = value;
  if (!value_.IsValid()) return Log().Error("Failed to copy the property value");
  return true;
}

bool BACnetWritePropertyRequest::SetPriority(uint8_t priority) {
  if (IsCommandPriority(priority)) return priority_.SetValue(priority);
  return Log().Error("Invalid priority=[%u]. Must be between %u and %u inclusively", priority, kHighestCommandPriority,
                     kLowestCommandPriority);
}

bool BACnetWritePropertyRequest::ReadValue(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!CheckValueTag(reader, site)) return false;
  BACnetStackErrorContainer& error = reader.GetError();
  const ObjectType type = objectIdentifier_.GetObjectType();
  const PropertyId property = GetPropertyIdentifier();
  const std::optional<Datatype> datatype = GetPropertyValueDatatype(
      reader.GetRest().subspan(1), type, property, GetPropertyArrayIndex(), /*acceptProprietary=*/true);
  if (!datatype) {
    return Reject({error, site}, RejectReason::invalidTag,
                  "Error occurred when attempting to determine datatype of propertyValue");
  }
  // A well-formed value of another datatype is refused by the write itself, with an Error (clause 15.9.1.3).
  if (reader.Advance(value_.DecodeByDatatypeOrOwnTags(reader.GetRest(), error, kValueTag, type, property, *datatype)))
    return true;
  ExplainRefusedValue(error);
  return site.Error("Failed to decode propertyValue");
}

}  // namespace QVRBACnetStack
