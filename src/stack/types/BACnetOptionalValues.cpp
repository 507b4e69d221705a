#include "stack/types/BACnetOptionalValues.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// The members, for the rows below.
struct OptionalArms {
  static constexpr auto kNull = &BACnetOptionalBase::null_;
  template <class T>
  static constexpr auto kValue = &BACnetOptionalOf<T>::value_;
};

namespace {

using Arms = std::initializer_list<Field>;

constexpr Field kNullArm = Application<OptionalArms::kNull>("Null", "Failed to decode null");
// Beside a bracketed value, the NULL arm is the one to refuse every other application tag.
constexpr Field kNullBesideBrackets = Application<OptionalArms::kNull>("Null", "decode null").ForAnyApplicationTag();

template <class T>
constexpr Arms kPrimitiveArms = {kNullArm, Application<OptionalArms::kValue<T>>("Value", "Failed to decode value")};
constexpr Arms kCharacterStringArms = {
    kNullArm,
    Application<OptionalArms::kValue<BACnetPrimitiveCharSTRING>>("CharacterString", "Failed to decode characterstring"),
};
constexpr Arms kAnyArms = {
    kNullBesideBrackets,
    Context<OptionalArms::kValue<BACnetAbstractSyntaxType>>(0, "Any", "decode any"),
};
constexpr Arms kDateTimeArms = {
    kNullBesideBrackets,
    Context<OptionalArms::kValue<BACnetDateTime>>(1, "DateTime", "decode datetime"),
};
constexpr Arms kDateTimePatternArms = {
    kNullBesideBrackets,
    Context<OptionalArms::kValue<BACnetDateTimePattern>>(1, "DateTimePattern", "decode datetimepattern"),
};

}  // namespace

// CHOICE { null NULL, value <an application-tagged primitive> }
static constexpr Schema Primitive(const char* name, Datatype datatype, Arms arms) {
  return {.name = name,
          .datatype = datatype,
          .encodeFailed = "Failed to encode the %s choice",
          .arms = arms,
          .wrongTagClass = "%s variants are application-tagged, got a context tag",
          .unknownArm = "Invalid %s application tag=[%u]",
          .sizedByLargestArm = true,
          .unchosenIsUnequal = true};
}

// CHOICE { null NULL, value [n] <a constructed value> }
static constexpr Schema Bracketed(const char* name, Datatype datatype, Arms arms,
                                  const char* noArm = "No %s choice selected") {
  return {.name = name,
          .datatype = datatype,
          .noInput = kSilent,
          .noRoom = kSilent,
          .invalid = "Invalid %s",
          .rendersTags = false,
          .arms = arms,
          .badTag = kSilent,
          .unknownArm = kSilent,
          .noArm = noArm,
          .sizedByLargestArm = true,
          .unchosenIsUnequal = true};
}

namespace {

// Decodes `optional`, whose value holds `date`, and refuses a date that is a pattern or only partly unspecified, unless
// dates are taken leniently.
size_t DecodeSpecificDate(BACnetOptionalBase& optional, const BACnetPrimitiveDATE& date, Octets input,
                          BACnetStackErrorContainer& error, const char* refusal, const LogSite& site = {}) {
  const size_t used = optional.BACnetConstructed::Decode(input, error);
  if (!date.IsValid() || error.IsLenientDateTime() || date.IsSpecificOrFullyUnspecified()) return used;
  optional.Reset();
  return Reject({error, site}, RejectReason::parameterOutOfRange, "%s", refusal);
}

}  // namespace

constinit const Schema BACnetOptionalUnsigned::kSchema{
    .name = "BACnetOptionalUnsigned",
    .datatype = Datatype::optionalUnsigned,
    .invalid = "Invalid OptionalUnsigned object",
    .arms =
        {
            Application<OptionalArms::kNull>("NULL", "Failed to decode null", "Failed to encode null"),
            Application<OptionalArms::kValue<BACnetPrimitiveUINT>>("Unsigned", "Failed to decode unsigned integer",
                                                                   "Failed to encode unsigned"),
        },
    .badTag = "Failed to decode tag",
    .wrongTagClass = "BACnetOptionalUnsigned variants are application-tagged, got a context tag",
    .unknownArm = "Failed to decode tag",
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
};

constinit const Schema BACnetOptionalCharacterString::kSchema =
    Primitive("BACnetOptionalCharacterString", Datatype::optionalCharacterString, kCharacterStringArms);
constinit const Schema BACnetOptionalReal::kSchema =
    Primitive("BACnetOptionalReal", Datatype::optionalReal, kPrimitiveArms<BACnetPrimitiveREAL>);
constinit const Schema BACnetOptionalDouble::kSchema =
    Primitive("BACnetOptionalDouble", Datatype::optionalDouble, kPrimitiveArms<BACnetPrimitiveDOUBLE>);
constinit const Schema BACnetOptionalInteger::kSchema =
    Primitive("BACnetOptionalInteger", Datatype::optionalInteger, kPrimitiveArms<BACnetPrimitiveINT>);
constinit const Schema BACnetOptionalDate::kSchema =
    Primitive("BACnetOptionalDate", Datatype::optionalDate, kPrimitiveArms<BACnetPrimitiveDATE>);
constinit const Schema BACnetOptionalDatePattern::kSchema =
    Primitive("BACnetOptionalDatePattern", Datatype::optionalDatePattern, kPrimitiveArms<BACnetPrimitiveDATE>);
constinit const Schema BACnetOptionalTimePattern::kSchema =
    Primitive("BACnetOptionalTimePattern", Datatype::optionalTimePattern, kPrimitiveArms<BACnetPrimitiveTIME>);
constinit const Schema BACnetOptionalBinaryPV::kSchema =
    Primitive("BACnetOptionalBinaryPV", Datatype::optionalBinaryPV, kPrimitiveArms<BACnetBinaryPV>);
constinit const Schema BACnetOptionalBinaryLightingPV::kSchema = Primitive(
    "BACnetOptionalBinaryLightingPV", Datatype::optionalBinaryLightingPV, kPrimitiveArms<BACnetBinaryLightingPV>);
constinit const Schema BACnetOptionalDoorValue::kSchema =
    Primitive("BACnetOptionalDoorValue", Datatype::optionalDoorValue, kPrimitiveArms<BACnetDoorValue>);
constinit const Schema BACnetOptionalBitString::kSchema =
    Primitive("BACnetOptionalBitString", Datatype::optionalBitString, kPrimitiveArms<BACnetPrimitiveBitSTRING>);
constinit const Schema BACnetOptionalOctetString::kSchema =
    Primitive("BACnetOptionalOctetString", Datatype::optionalOctetString, kPrimitiveArms<BACnetPrimitiveOctSTRING>);
constinit const Schema BACnetOptionalPriorityFilter::kSchema = Primitive(
    "BACnetOptionalPriorityFilter", Datatype::optionalPriorityFilter, kPrimitiveArms<BACnetPriorityFilterBitString>);

constinit const Schema BACnetOptionalAny::kSchema = [] {
  Schema schema =
      Bracketed("BACnetOptionalAny", Datatype::optionalAny, kAnyArms, "BACnetOptionalAny has no choice set");
  // The assignment tells a value that it could not copy, and Clone answers the invalid copy.
  schema.clonesIncompletely = true;
  return schema;
}();

BACnetOptionalAny::BACnetOptionalAny(const BACnetOptionalAny& other) : BACnetOptionalAny() { *this = other; }

BACnetOptionalAny& BACnetOptionalAny::operator=(const BACnetOptionalAny& other) {
  if (this == &other) return *this;
  static_cast<BACnetOptional<BACnetOptionalAny, BACnetAbstractSyntaxType>&>(*this) = other;
  if (other.IsValue() && !IsValue()) {
    Log().InClass(typeid(*this), "operator =").Error("BACnetOptionalAny: the value could not be copied");
    SetValid(false);
  }
  return *this;
}
constinit const Schema BACnetOptionalDateTime::kSchema =
    Bracketed("BACnetOptionalDateTime", Datatype::optionalDateTime, kDateTimeArms);
constinit const Schema BACnetOptionalDateTimePattern::kSchema =
    Bracketed("BACnetOptionalDateTimePattern", Datatype::optionalDateTimePattern, kDateTimePatternArms);

size_t BACnetOptionalDate::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeSpecificDate(*this, GetValue(), input, error,
                            "BACnetOptionalDate holds a date pattern or a partly unspecified date");
}

size_t BACnetOptionalDateTime::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeSpecificDate(*this, GetValue().GetDate(), input, error,
                            "BACnetOptionalDateTime holds a date pattern or a partly unspecified date");
}

}  // namespace QVRBACnetStack
