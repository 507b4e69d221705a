#pragma once

#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/properties/NamesProperty.h"

namespace QVRBACnetStack {

// The value of one property (clause 15.5). Without a value it is valid, but does not encode.
class BACnetReadPropertyACK final : public ServiceAck<BACnetReadPropertyACK, ConfirmedService::readProperty,
                                                      NamesProperty<BACnetConfirmedServiceACK>> {
 public:
  static const Schema kSchema;
  static constexpr uint8_t kValueTag = 3;
  // Three fields of five octets at most, and the value's opening tag.
  static constexpr size_t kMaxPrologueLength = 16;

  BACnetReadPropertyACK() = default;
  BACnetReadPropertyACK(ObjectType type, uint32_t instance, PropertyId property,
                        std::unique_ptr<BACnetAbstractSyntaxType> value, std::optional<uint32_t> arrayIndex = {});

  bool SetReadPropertyACK(ObjectType type, uint32_t instance, PropertyId property,
                          std::unique_ptr<BACnetAbstractSyntaxType> value, std::optional<uint32_t> arrayIndex = {});
  void SetPropertyValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType> value) { value_ = std::move(value); }
  // Null when there is none.
  const BACnetAbstractSyntaxType* GetPropertyValue() const { return value_.get(); }
  BACnetAbstractSyntaxType* GetPropertyValue() { return value_.get(); }

  // All that Encode writes before the value's first octet, for a sender that has the value encoded already.
  size_t EncodeFixedPrologue(MutableOctets output, BACnetStackErrorContainer& error) const;

  bool GetElements(RenderElementList& elements) const override;

 private:
  static const Schema kPropertyFields;

  bool ReadValue(FieldReader& reader);

  Owned<BACnetAbstractSyntaxType> value_;
};

}  // namespace QVRBACnetStack
