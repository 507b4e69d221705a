#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// WritePropertyMultiple-Request ::= SEQUENCE { list-of-write-access-specifications SEQUENCE OF WriteAccessSpecification
// }
constinit const Schema BACnetWritePropertyMultipleRequest::kSchema{
    .name = "BACnetWritePropertyMultipleRequest",
    .datatype = Datatype::writePropertyMultipleRequest,
    .noInput = {"no service parameters", RejectReason::missingRequiredParameter},
    .cloneFailed = "Out of memory when cloning BACnetWritePropertyMultipleRequest",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetWritePropertyMultipleRequest::specifications_>("").LoggedAs(
            "listOfWriteAccessSpecifications"),
    }};

bool BACnetWritePropertyMultipleRequest::InsertWriteAccessSpecification(ObjectType type, uint32_t instance,
                                                                        PropertyId property,
                                                                        const BACnetAbstractSyntaxType& value,
                                                                        std::optional<uint32_t> arrayIndex,
                                                                        std::optional<uint8_t> priority) {
  if (specifications_.Insert(type, instance, property, value, arrayIndex, priority)) return MarkValid();
  // A specification that could not take a further value leaves the list, and so the request, unable to encode.
  if (!specifications_.IsValid()) MarkInvalid();
  return Log().Error("Failed to insert the write access specification");
}

bool BACnetWritePropertyMultipleRequest::InsertWriteAccessSpecification(
    std::unique_ptr<BACnetWriteAccessSpecification>&& specification) {
  if (specifications_.Insert(std::move(specification))) return MarkValid();
  return Log().Error("Failed to insert the write access specification");
}

}  // namespace QVRBACnetStack
