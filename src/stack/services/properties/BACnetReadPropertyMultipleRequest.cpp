#include "stack/services/properties/BACnetReadPropertyMultipleRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// ReadPropertyMultiple-Request ::= SEQUENCE { list-of-read-access-specifications SEQUENCE OF ReadAccessSpecification }
constinit const Schema BACnetReadPropertyMultipleRequest::kSchema{
    .name = "BACnetReadPropertyMultipleRequest",
    .datatype = Datatype::readPropertyMultipleRequest,
    .noInput = {"ReadPropertyMultiple request with no service parameters", RejectReason::missingRequiredParameter},
    .cloneFailed = "Failed to copy the list of read access specifications",
    .isCopyNotMadeSilent = true,
    .fields = {
        Application<&BACnetReadPropertyMultipleRequest::specifications_>("").LoggedAs("listOfReadAccessSpecifications"),
    }};

bool BACnetReadPropertyMultipleRequest::InsertReadAccessSpecification(ObjectType type, uint32_t instance,
                                                                      PropertyId property,
                                                                      std::optional<uint32_t> arrayIndex) {
  if (specifications_.Insert(type, instance, property, arrayIndex)) return MarkValid();
  // A specification that could not take a further reference leaves the list, and so the request, unable to encode.
  if (!specifications_.IsValid()) MarkInvalid();
  return Log().Error("Failed to insert read access specification into list");
}

}  // namespace QVRBACnetStack
