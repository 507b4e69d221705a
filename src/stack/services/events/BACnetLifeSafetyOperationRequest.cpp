/*
 * Lays out the life safety operation request as a schema that gives each parameter its tag, its
 * messages and the reject reason to record when decoding fails. Two parameters are decoded by
 * methods of this class: ReadSource copes with a text in a reserved character set, and ReadObject
 * guards the optional object identifier. No parameter has a writer of its own, so encoding rests
 * on the schema alone.
 */
#include "stack/services/events/BACnetLifeSafetyOperationRequest.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/services/events/ReservedCharacterSet.h"

namespace QVRBACnetStack {
namespace {

using Request = BACnetLifeSafetyOperationRequest;

// Both tags are named because the schema and the matching reader must agree on the number.
constexpr uint8_t kSourceTag = 1;
constexpr uint8_t kObjectTag = 3;

}  // namespace

// LifeSafetyOperation-Request ::= SEQUENCE { requesting-process-identifier [0] Unsigned32,
//     requesting-source [1] CharacterString, request [2] BACnetLifeSafetyOperation,
//     object-identifier [3] BACnetObjectIdentifier OPTIONAL }
constinit const Schema Request::kSchema{
    .name = "BACnetLifeSafetyOperationRequest",
    .datatype = Datatype::lifeSafetyOperationRequest,
    .noInput = "Decode - Invalid parameters",
    .invalid = "Encode - Invalid BACnetLifeSafetyOperationRequest object",
    .fields = {
        Context<&Request::requestingProcessIdentifier_>(0, "RequestingProcessIdentifier",
                                                        "Decode - Failed to decode requesting-process-identifier",
                                                        "Failed to encode requesting-process-identifier")
            .Records(RejectReason::missingRequiredParameter),
        Context<&Request::requestingSource_>(kSourceTag, "RequestingSource",
                                             "Decode - Failed to decode requesting-source",
                                             "Failed to encode requesting-source")
            .DecodedBy<&Request::ReadSource>()
            .Records(RejectReason::missingRequiredParameter),
        Context<&Request::request_>(2, "", "Decode - Failed to decode request operation",
                                    "Failed to encode request operation")
            .Records(RejectReason::missingRequiredParameter)
            .AtMost(UINT16_MAX, "LifeSafetyOperation request value is above 65535: %u"),
        Context<&Request::objectIdentifier_>(kObjectTag, "ObjectIdentifier",
                                             "Decode - Failed to decode the present object-identifier",
                                             "Failed to encode object-identifier")
            .Optional()
            .DecodedBy<&Request::ReadObject>()
            .Records(RejectReason::invalidTag),
    }};

bool BACnetLifeSafetyOperationRequest::ReadSource(FieldReader& reader) {
  // The order matters: when the skip answers true, the source counts as read, stays empty, and the
  // ordinary Read is not tried. When it answers false, Read decodes the text under the same tag.
  return SkipReservedCharacterSet(reader, requestingSource_, kSourceTag, "requesting-source", "13.13.2",
                                  Log().InClass(typeid(*this), "Decode")) ||
         reader.Read(requestingSource_, kSourceTag);
}

// Without the identifier the request is for every object, so nothing numbered like it may pass for its absence.
bool BACnetLifeSafetyOperationRequest::ReadObject(FieldReader& reader) {
  // A closing tag numbered 3 answers false before ReadOptional is asked, and the schema records
  // invalidTag for it. Were it taken for a missing identifier, a malformed request for one object
  // would turn into a request for all of them.
  return !reader.IsNextClosing(kObjectTag) && reader.ReadOptional(objectIdentifier_, kObjectTag);
}

}  // namespace QVRBACnetStack
