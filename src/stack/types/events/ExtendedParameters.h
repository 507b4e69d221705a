// What the three Extended arms share. Each carries the parameters of a vendor's own algorithm:
// SEQUENCE { vendor-id [0] Unsigned16, type [1] Unsigned, parameters [2] SEQUENCE OF CHOICE { any primitive, [0] ... }
// }

#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/events/ParameterFamily.h"
#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {

// The lines of a parameter, each in the words of its family.
struct ExtendedParameterTexts {
  const char* primitiveNotDecoded;
  const char* primitiveNotEncoded;
  // "%u" is the application tag that names no primitive.
  const char* noPrimitiveForTag;
  const char* primitiveNotCopied;
  // The constructed value [0]: its rendered name, the name in "Failed to decode <name>", and the line when its copy
  // runs out of memory.
  const char* constructedName;
  const char* constructedLoggedAs;
  const char* constructedNotCopied;
  const char* tagNotDecoded;
  // "%u" is the context tag that stands where the opening tag [0] belongs.
  const char* notOpeningTag;
  // Encode of a valid parameter that holds neither.
  const char* noAlternative;
};

// One parameter: an application-tagged primitive, or a constructed value [0], which its schema lists in that order.
class ExtendedParameterBase : public BACnetChoice {
 public:
  // Null unless a primitive is held. An Unsigned of more than four octets is a BACnetPrimitiveUINT64.
  const BACnetPrimitiveBase* GetPrimitive() const { return GetArmAs<BACnetPrimitiveBase>(); }
  // Whether the alternative [0] is held, be it a property's value or a reference to one.
  bool HasPropertyValue() const { return GetChoice() == kConstructedTag; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;

 protected:
  static constexpr uint8_t kConstructedTag = 0;

  // The schema of a parameter whose constructed value [0] is a `Constructed`: `schema` names the class and its
  // datatype. Clone answers a copy that could not copy its value, invalid.
  template <class Constructed, const ExtendedParameterTexts& kTexts>
  static constexpr Schema ParameterSchema(Schema schema) {
    schema.typeName = "ExtendedParameter";
    schema.clonesIncompletely = true;
    schema.arms = kArms<Constructed, kTexts>;
    schema.badTag = {kTexts.tagNotDecoded, UnlessSet(RejectReason::invalidTag)};
    schema.unknownArm = kTexts.notOpeningTag;
    schema.noArm = kTexts.noAlternative;
    schema.comparesEveryArm = true;
    return schema;
  }

  // A refused value stays with the caller, and the parameter as it was. `kind` names the parameter in the log.
  bool HoldPrimitive(std::unique_ptr<BACnetPrimitiveBase>& primitive, const char* kind, const LogSite& site = {});
  template <class T>
  bool HoldConstructed(std::unique_ptr<T>& value, const char* refusal, const LogSite& site = {}) {
    if (ReleaseIfHeld(value, GetArm())) return true;
    if (!value || !value->IsValid()) return site.Error("%s", refusal);
    return Choose(kConstructedTag, std::move(value));
  }

 private:
  template <class Constructed, const ExtendedParameterTexts& kTexts>
  static constexpr std::initializer_list<Field> kArms = {
      AnyPrimitiveArm("Value", kTexts.primitiveNotDecoded, kTexts.primitiveNotEncoded)
          .OnUnknownTag(kTexts.noPrimitiveForTag)
          .OnCopyFailed(kTexts.primitiveNotCopied),
      ContextArm<Constructed>(kConstructedTag, kTexts.constructedName)
          .LoggedAs(kTexts.constructedLoggedAs)
          .OnCopyFailed(kTexts.constructedNotCopied),
  };

  size_t DecodeWideUnsigned(Octets input, BACnetStackErrorContainer& error);
};

inline constexpr const char* kExtendedParameterNotEncoded = "Failed to encode the parameter at offset=[%u]";

// The words of an Extended arm: the names of its type [1], and the lines of reading its parameters [2].
struct ExtendedArmTexts {
  const char* typeName;
  const char* typeLoggedAs;
  TrailingListTexts parameters;
};

// The fields of an Extended arm, on top of its ParameterArm, and how its parameters [2] are coded.
template <class Arm, class Parameter, const ListCopyTexts& kCopyTexts>
class ExtendedArm : public Arm {
 public:
  ExtendedArm() = default;
  // A parameter that cannot be copied leaves the copy reset: empty and invalid.
  ExtendedArm(const ExtendedArm& other) : Arm(other), vendorId_(other.vendorId_), extendedType_(other.extendedType_) {
    CopyParameters(other);
  }
  ExtendedArm& operator=(const ExtendedArm& other) {
    if (this == &other) return *this;
    Arm::operator=(other);
    vendorId_ = other.vendorId_;
    extendedType_ = other.extendedType_;
    parameters_.Reset();
    CopyParameters(other);
    return *this;
  }

  bool SetVendorId(uint32_t vendorId) {
    if (vendorId > UINT16_MAX) return Log().InClass(typeid(*this)).Error("vendorId=[%u] exceeds Unsigned16", vendorId);
    return Store(vendorId_, vendorId);
  }

  uint32_t GetVendorId() const { return vendorId_.GetValue(); }
  const BACnetSequenceOf<Parameter>& GetParameters() const { return parameters_; }
  size_t GetParameterCount() const { return parameters_.GetSize(); }
  // Null beyond the end.
  const Parameter* GetParameterAt(size_t index) const { return parameters_.GetObjectAt(index); }
  bool AreAllParametersValid() const { return vendorId_.IsValid() && extendedType_.IsValid() && parameters_.IsValid(); }

 protected:
  bool Store(BACnetPrimitiveUINT& field, uint32_t value) {
    field.SetValue(value);
    this->Revalidate();
    return true;
  }

  // False when memory runs out.
  bool Append(std::unique_ptr<Parameter> parameter) {
    const bool isAppended = parameters_.InsertObjectAndTakeControl(std::move(parameter));
    this->Revalidate();
    return isAppended;
  }

  BACnetPrimitiveUINT vendorId_;
  BACnetPrimitiveUINT extendedType_;
  BACnetSequenceOf<Parameter> parameters_;

 private:
  void CopyParameters(const ExtendedArm& other) {
    if (!CopyItems(other.parameters_, parameters_, this->GetSchema(), kCopyTexts)) this->Reset();
  }

  template <const ExtendedArmTexts& kTexts>
  bool ReadParameters(FieldReader& reader) {
    return ReadTrailingList(parameters_, reader, this->GetSchema(), kTexts.parameters);
  }
  bool WriteParameters(FieldWriter& writer) const {
    return WriteTrailingList(parameters_, writer, this->GetSchema(), kExtendedParameterNotEncoded);
  }

  template <const ExtendedArmTexts& kTexts>
  static constexpr std::initializer_list<Field> kFields = {
      VendorIdRow<&ExtendedArm::vendorId_>(),
      Context<&ExtendedArm::extendedType_>(1, kTexts.typeName).LoggedAs(kTexts.typeLoggedAs),
      Context<&ExtendedArm::parameters_>(kTrailingListTag, "Parameter")
          .RenderItems()
          .template DecodedBy<&ExtendedArm::template ReadParameters<kTexts>>()
          .template EncodedBy<&ExtendedArm::WriteParameters>(),
  };

 protected:
  // The schema of the arm: `schema` names the class, its datatype and its type. Clone answers a copy whose parameters
  // could not be copied, reset and invalid.
  template <const ExtendedArmTexts& kTexts>
  static constexpr Schema ArmSchema(Schema schema) {
    schema.clonesIncompletely = true;
    schema.fields = kFields<kTexts>;
    return schema;
  }
};

}  // namespace QVRBACnetStack
