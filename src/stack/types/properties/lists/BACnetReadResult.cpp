#include "stack/types/properties/lists/BACnetReadResult.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/profile/PropertyDatatype.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kValueTag = 4;
constexpr const char* kNoOutcomeTag = "Failed to decode tag for propertyValue or propertyAccessError";

}  // namespace

// SEQUENCE { property-identifier [2] BACnetPropertyIdentifier, property-array-index [3] Unsigned OPTIONAL,
//            read-result CHOICE { property-value [4] ABSTRACT-SYNTAX.&Type, property-access-error [5] Error } }
constinit const Schema BACnetReadResult::kSchema{.name = "BACnetReadResult",
                                                 .datatype = Datatype::readResult,
                                                 .cloneFailed = "Failed to copy the property value",
                                                 .fields = {FieldsOf(kProperty), FieldsOf(kOutcome)}};

constinit const Schema BACnetReadResult::kProperty{
    .name = "BACnetReadResult",
    .fields = {
        Context<&BACnetReadResult::propertyIdentifier_>(2, "").LoggedAs("propertyIdentifier"),
        Context<&BACnetReadResult::propertyArrayIndex_>(3, "PropertyArrayIndex",
                                                        "propertyArrayIndex is present but malformed",
                                                        "Failed to encode propertyArrayIndex")
            .Optional(),
        Check<&BACnetReadResult::RequireOutcome>(),
    }};

constinit const Schema BACnetReadResult::kOutcome{
    .name = "BACnetReadResult",
    .arms =
        {
            Context<&BACnetReadResult::propertyValue_>(kValueTag, "PropertyValue")
                .LoggedAs("propertyValue")
                .QuietWhenOutOfRoom(),
            Context<&BACnetReadResult::propertyAccessError_>(5, "PropertyAccessError").LoggedAs("propertyAccessError"),
        },
    .badTag = {kNoOutcomeTag, UnlessSet(RejectReason::invalidTag)},
    .unknownArm = "Invalid tag here, expecting propertyValue context 4 or propertyAccessError context 5",
    .noArm = "Both propertyValue and PropertyAccessError are not set",
    .unchosenIsUnequal = true,
};

BACnetReadResult::BACnetReadResult(PropertyId property, const BACnetError& accessError,
                                   std::optional<uint32_t> arrayIndex) {
  SetReadResult(property, accessError, arrayIndex);
}

BACnetReadResult::BACnetReadResult(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                                   std::optional<uint32_t> arrayIndex) {
  if (!SetReadResult(property, std::move(value), arrayIndex)) Log().Error("Failed to set the read result");
}

bool BACnetReadResult::SetReadResult(PropertyId property, const BACnetError& accessError,
                                     std::optional<uint32_t> arrayIndex) {
  propertyValue_.Reset();
  propertyAccessError_.SetError(accessError.GetErrorClass(), accessError.GetErrorCode());
  return SetProperty(property, arrayIndex);
}

bool BACnetReadResult::SetReadResult(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                                     std::optional<uint32_t> arrayIndex) {
  SetValid(false);
  if (!SetPropertyValue(std::move(value))) return Log().Error("Failed to set the property value");
  return SetProperty(property, arrayIndex);
}

bool BACnetReadResult::SetPropertyValue(std::unique_ptr<BACnetAbstractSyntaxType> value) {
  if (!value) return Log().Error("propertyValue is NULL");
  propertyAccessError_.Reset();
  propertyValue_ = std::move(*value);
  // A value that could not be copied whole, or was never whole, cannot be encoded.
  return propertyValue_.IsValid() || MarkInvalid();
}

bool BACnetReadResult::SetProperty(PropertyId property, std::optional<uint32_t> arrayIndex) {
  propertyIdentifier_.SetValue(property);
  SetOrReset(propertyArrayIndex_, arrayIndex);
  return MarkValid();
}

size_t BACnetReadResult::DecodeWithObjectType(Octets input, ObjectType objectType, BACnetStackErrorContainer& error) {
  const ReportingScope scope;
  Reset();
  FieldReader reader(input, error);
  if (reader.Advance(DecodeValue(kProperty, *this, input, error).value_or(0)) && ReadTypedOutcome(reader, objectType)) {
    MarkValid();
    return reader.GetUsed();
  }
  Reset();
  return 0;
}

bool BACnetReadResult::RequireOutcome(FieldReader& reader) {
  if (!reader.IsAtEnd()) return true;
  return RejectUnlessSet({reader.GetError(), Log().InClass(typeid(*this), "Decode")},
                         RejectReason::missingRequiredParameter, kNoOutcomeTag);
}

bool BACnetReadResult::ReadTypedOutcome(FieldReader& reader, ObjectType objectType) {
  if (!reader.IsNextField(kValueTag)) return DecodeFields(kOutcome, *this, reader);

  const PropertyId property = GetPropertyIdentifier();
  const Datatype datatype = QVRBACnetStack::GetDatatype(objectType, property, GetPropertyArrayIndex());
  const Octets rest = reader.GetRest();
  const size_t length =
      datatype == Datatype::proprietary
          ? propertyValue_.DecodeProprietaryValue(rest, reader.GetError(), kValueTag)
          : propertyValue_.DecodeByDatatype(rest, reader.GetError(), kValueTag, objectType, property, datatype);
  return reader.Advance(length) || Log().Error("Failed to decode propertyValue");
}

}  // namespace QVRBACnetStack
