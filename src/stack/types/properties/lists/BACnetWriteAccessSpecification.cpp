#include "stack/types/properties/lists/BACnetWriteAccessSpecification.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kListTag = 1;

}  // namespace

// WriteAccessSpecification ::= SEQUENCE { object-identifier [0] BACnetObjectIdentifier,
//                                         list-of-properties [1] SEQUENCE OF BACnetPropertyValue }
constinit const Schema BACnetWriteAccessSpecification::kSchema{
    .name = "BACnetWriteAccessSpecification",
    .datatype = Datatype::writeAccessSpecification,
    .cloneFailed = "Out of memory when cloning BACnetWriteAccessSpecification",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetWriteAccessSpecification::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&BACnetWriteAccessSpecification::listOfProperties_>(kListTag, "ListOfProperties", kSilent,
                                                                    "Failed to encode listOfProperties")
            .DecodedBy<&BACnetWriteAccessSpecification::ReadProperties>(),
    }};

BACnetWriteAccessSpecification::BACnetWriteAccessSpecification(ObjectType type, uint32_t instance) {
  if (!objectIdentifier_.SetValue(type, instance)) Log().Error("Failed to set the object identifier");
}

bool BACnetWriteAccessSpecification::InsertPropertyValueAndTakeControl(std::unique_ptr<BACnetPropertyValue> value) {
  const bool isInserted = listOfProperties_.InsertObjectAndTakeControl(std::move(value));
  return isInserted && objectIdentifier_.IsValid() ? MarkValid() : MarkInvalid();
}

bool BACnetWriteAccessSpecification::ReadProperties(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.ReadOpening(kListTag)) return site.Error("Error Decoding opening tag ");
  const size_t length =
      listOfProperties_.DecodeWithObjectType(reader.GetRest(), objectIdentifier_.GetObjectType(), reader.GetError());
  if (!reader.Advance(length) && !listOfProperties_.IsValid()) return site.Error("Failed to decode listOfProperties");
  return reader.ReadClosing(kListTag) || site.Error("Error Decoding closing tag ");
}

BACnetWriteAccessSpecification& BACnetWriteAccessSpecification::operator=(const BACnetWriteAccessSpecification& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    objectIdentifier_ = other.objectIdentifier_;
    listOfProperties_ = other.listOfProperties_;
  });
}

}  // namespace QVRBACnetStack
